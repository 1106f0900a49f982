/*
 * Reads single INI lines: the section of a header line, the key of an assignment line, and name
 * matching that compares code-page upper-case copies.
 */
#include "platform/text/ini_lines.h"

#include "platform/text/ansi_code_page.h"

namespace tarn::text {

std::optional<QString> IniSectionOf(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = t.indexOf(u']');
    // A missing "]" still yields a section: "[Main" gives "Main", and "[ a ]x" gives "a".
    return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

std::optional<QString> IniKeyOf(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0 || line.trimmed().startsWith(u';'))
        return std::nullopt;
    return line.left(eq).trimmed();
}

bool SameIniName(const QString& a, const QString& b)
{
    return AnsiUpperText(a.trimmed()) == AnsiUpperText(b.trimmed());
}

} // namespace tarn::text
