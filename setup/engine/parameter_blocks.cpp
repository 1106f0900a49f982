#include "setup/engine/parameter_blocks.h"

#include "platform/text/ansi_code_page.h"

#include <vector>

namespace tarn::setup {

namespace {

// What the structure says about each line of one parameter-line list.
struct LineFacts {
    std::vector<int> command;  // the first command whose identifier the line is; -1 for none
    std::vector<bool> copy;    // the same identifier comes again before any later command's
};

LineFacts factsOf(const QStringList& lines, const QHash<QString, int>& commandOfId)
{
    const int n = static_cast<int>(lines.size());
    LineFacts facts{std::vector<int>(n, -1), std::vector<bool>(n, false)};
    for (int q = 0; q < n; ++q)
        facts.command[q] = commandOfId.value(tarn::text::AnsiUpperText(lines.at(q)), -1);

    // Right to left: the next line with the same identifier, and the next line naming a
    // later command (a stack of ever later commands). When the identifier comes again
    // first, the block that owns it is further on, and this line is a parameter that
    // happens to hold it.
    QHash<int, int> nextSame;
    std::vector<int> laterCommands;
    for (int q = n - 1; q >= 0; --q) {
        const int c = facts.command[q];
        if (c < 0)
            continue;
        while (!laterCommands.empty() && facts.command[laterCommands.back()] <= c)
            laterCommands.pop_back();
        const int nextLater = laterCommands.empty() ? n : laterCommands.back();
        const auto same = nextSame.constFind(c);
        facts.copy[q] = same != nextSame.cend() && *same < nextLater;
        nextSame.insert(c, q);
        laterCommands.push_back(q);
    }
    return facts;
}

// The last line naming each command that may start its block, with range maxima over
// the commands, so a question about every command between two is answered at once.
class LastStarts {
public:
    LastStarts(const LineFacts& facts, int commands)
    {
        const int n = static_cast<int>(facts.command.size());
        std::vector<int> last(static_cast<size_t>(std::max(commands, 1)), -1);
        for (int q = 0; q + 1 < n; ++q)
            if (facts.command[q] >= 0 && !facts.copy[q])
                last[static_cast<size_t>(facts.command[q])] = q;
        m_levels.push_back(std::move(last));
        for (size_t width = 2; width <= m_levels[0].size(); width *= 2) {
            const std::vector<int>& below = m_levels.back();
            std::vector<int> level(m_levels[0].size() - width + 1);
            for (size_t i = 0; i < level.size(); ++i)
                level[i] = std::max(below[i], below[i + width / 2]);
            m_levels.push_back(std::move(level));
        }
    }

    // The last such line of any command after `from` and before `to`; -1 for none.
    int latestBetween(int from, int to) const
    {
        const int first = from + 1;
        const int count = to - first;
        if (count <= 0)
            return -1;
        size_t level = 0;
        while ((size_t{2} << level) <= static_cast<size_t>(count))
            ++level;
        const std::vector<int>& row = m_levels[level];
        return std::max(row[static_cast<size_t>(first)], row[static_cast<size_t>(to - (1 << level))]);
    }

private:
    std::vector<std::vector<int>> m_levels;
};

} // namespace

ParameterBlocks::ParameterBlocks(QList<QStringList> lists, const QStringList& blockIds)
    : m_lists(std::move(lists))
{
    QHash<QString, int> commandOfId;
    commandOfId.reserve(blockIds.size());
    // Two commands that share an identifier share its block, which stands where the
    // first of them would put it.
    for (int i = static_cast<int>(blockIds.size()) - 1; i >= 0; --i)
        if (!blockIds.at(i).isEmpty())
            commandOfId.insert(tarn::text::AnsiUpperText(blockIds.at(i)), i);

    m_commandCount = static_cast<int>(blockIds.size());
    for (int l = 0; l < m_lists.size(); ++l)
        indexList(l, commandOfId);
}

void ParameterBlocks::indexList(int list, const QHash<QString, int>& commandOfId)
{
    const QStringList& lines = m_lists.at(list);
    const int n = static_cast<int>(lines.size());
    const LineFacts facts = factsOf(lines, commandOfId);
    const LastStarts lastStarts(facts, m_commandCount);

    // Line q may start a block after a block of command `after` when it names a later
    // command, is no copy and has a line after it, and no command between the two has
    // its identifier further on: that command's block comes first, and line q is a
    // parameter that holds a later command's identifier (a command without a block,
    // such as an End).
    auto mayStart = [&](int q, int after) {
        return facts.command[q] > after && !facts.copy[q] && q + 1 < n
            && lastStarts.latestBetween(after, facts.command[q]) <= q;
    };

    // The first identifier line opens the first block.
    int q = 0;
    while (q < n && facts.command[q] < 0)
        ++q;
    if (q == n)
        return;
    int current = facts.command[q];
    Location open{list, q, q};
    // A run of lines that may each start a block after the one before: only its last
    // line surely does (the line after it cannot), so starts alternate back from it,
    // and the line before a start is a parameter, since a block is never empty.
    int runStart = -1;
    int runEnd = -1;
    auto close = [&](int end) {
        open.end = end;
        const QString id = tarn::text::AnsiUpperText(lines.at(open.start));
        if (!m_blocks.contains(id))
            m_blocks.insert(id, open);
    };
    for (++q; q < n; ++q) {
        if (!mayStart(q, current))
            continue;
        if (!(q > runStart && q <= runEnd)) {
            runStart = q;
            runEnd = q;
            while (runEnd + 1 < n && mayStart(runEnd + 1, facts.command[runEnd]))
                ++runEnd;
        }
        if ((runEnd - q) % 2 != 0)
            continue;
        close(q);
        current = facts.command[q];
        open = Location{list, q, q};
    }
    close(n);
}

QString ParameterBlocks::parameter(const QString& blockId, int k) const
{
    if (k < 0)
        return {};
    const auto it = m_blocks.constFind(tarn::text::AnsiUpperText(blockId));
    if (it == m_blocks.cend())
        return {};
    const int line = it->start + k;
    if (line >= it->end)
        return {};
    return m_lists.at(it->list).at(line);
}

QString GetCommandParameter(const ParameterBlocks& blocks, const QString& blockId, int k)
{
    return blocks.parameter(blockId, k);
}

} // namespace tarn::setup
