/*
 * Keeps the design texts of dialog controls in a flat list of upper-cased key, name and text
 * triples, prefers a translation when one is active, and collapses doubled backslashes in paths.
 */
#include "setup/dialogs/dialog_texts.h"

#include "setup/engine/translations.h"

namespace tarn::setup::dialogs {

void DialogTextTable::RememberDialogText(const QString& key, const QString& name, const QString& textIn,
                                         const Translations* active)
{
    // The first non-empty record wins; later calls for the same control leave it as it is.
    if (!GetDialogText(key, name).isEmpty())
        return;
    QString text = textIn;
    if (active) {
        const QString translated = GetTranslatedDialogText(key, name, *active);
        if (!translated.isEmpty())
            text = translated;
    }
    m_entries << key.toUpper() << name.toUpper() << text;
}

QString DialogTextTable::GetDialogText(const QString& key, const QString& name) const
{
    const QString k = key.toUpper();
    const QString n = name.toUpper();
    // Steps by whole triples; the i + 2 bound ignores a trailing partial one.
    for (qsizetype i = 0; i + 2 < m_entries.size(); i += 3)
        if (m_entries.at(i) == k && m_entries.at(i + 1) == n)
            return m_entries.at(i + 2);
    return {};
}

QString DialogTextTable::GetTranslatedDialogText(const QString& key, const QString& name, const Translations& t) const
{
    // The three tables are row-aligned: owner (design file name), item (control name),
    // translated text.
    const qsizetype rows = std::min({t.map.size(), t.keys.size(), t.lines.size()});
    for (qsizetype i = 0; i < rows; ++i)
        if (t.map.at(i).compare(key, Qt::CaseInsensitive) == 0 && t.keys.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return t.lines.at(i);
    return GetDialogText(key, name);
}

QString CollapseBackslashes(const QString& path)
{
    const bool network = path.startsWith(QStringLiteral("\\\\"));
    QString out = path;
    out.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    // Example: \\srv\\a with every separator doubled becomes \srv\a after the replace, and the
    // leading backslash is put back to give \\srv\a.
    return network && !out.startsWith(QStringLiteral("\\\\")) ? u'\\' + out : out;
}

} // namespace tarn::setup::dialogs
