#include "setup/engine/parameter_blocks.h"

#include <QSet>

namespace tarn::setup {

ParameterBlocks::ParameterBlocks(QList<QStringList> lists, const QStringList& blockIds)
    : m_lists(std::move(lists))
{
    QSet<QString> known;
    known.reserve(blockIds.size());
    for (const QString& id : blockIds)
        if (!id.isEmpty())
            known.insert(id.toUpper());

    for (int l = 0; l < m_lists.size(); ++l) {
        const QStringList& lines = m_lists.at(l);
        QString openId;
        Location open;
        auto close = [&](int end) {
            if (openId.isEmpty())
                return;
            open.end = end;
            if (!m_blocks.contains(openId))
                m_blocks.insert(openId, open);
            openId.clear();
        };
        for (int i = 0; i < lines.size(); ++i) {
            const QString upper = lines.at(i).toUpper();
            if (!known.contains(upper))
                continue;
            close(i);
            openId = upper;
            open = Location{l, i, i};
        }
        close(static_cast<int>(lines.size()));
    }
}

QString ParameterBlocks::parameter(const QString& blockId, int k) const
{
    if (k < 0)
        return {};
    const auto it = m_blocks.constFind(blockId.toUpper());
    if (it == m_blocks.cend())
        return {};
    const int line = it->start + k;
    if (line >= it->end)
        return {};
    return m_lists.at(it->list).at(line);
}

int ParameterBlocks::parameterCount(const QString& blockId) const
{
    const auto it = m_blocks.constFind(blockId.toUpper());
    return it == m_blocks.cend() ? 0 : it->end - it->start - 1;
}

QString GetCommandParameter(const ParameterBlocks& blocks, const QString& blockId, int k)
{
    return blocks.parameter(blockId, k);
}

} // namespace tarn::setup
