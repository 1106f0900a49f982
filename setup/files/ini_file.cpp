#include "setup/files/ini_file.h"

#include "setup/engine/ansi_code_page.h"
#include "setup/files/text_file.h"

namespace tarn::setup {

namespace {

bool sameName(const QString& a, const QString& b)
{
    return AnsiUpperText(a.trimmed()) == AnsiUpperText(b.trimmed());
}

// The section name of a "[name]" line.
std::optional<QString> sectionOf(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = t.indexOf(u']');
    return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

// The key of a "key=value" line.
std::optional<QString> keyOf(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0 || line.trimmed().startsWith(u';'))
        return std::nullopt;
    return line.left(eq).trimmed();
}

QString unquoted(const QString& value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

QString ReadIniValue(const QString& nativeFile, const QString& section, const QString& key)
{
    const auto bytes = ReadTextFileBytes(nativeFile, kMaxIniFileBytes);
    return bytes ? FindIniValue(*bytes, section, key) : QString();
}

QString FindIniValue(const QByteArray& bytes, const QString& section, const QString& key)
{
    bool inSection = false;
    for (const QString& line : SplitAnsiLines(bytes)) {
        if (const auto name = sectionOf(line)) {
            inSection = sameName(*name, section);
            continue;
        }
        if (!inSection)
            continue;
        const auto lineKey = keyOf(line);
        if (lineKey && sameName(*lineKey, key))
            return unquoted(line.mid(line.indexOf(u'=') + 1).trimmed()).left(kMaxIniValueLength);
    }
    return {};
}

} // namespace tarn::setup
