/*
 * Finds one key's value in INI text: the file is read whole through the size-bounded reader, split
 * into lines and scanned section by section.
 */
#include "setup/files/ini_file.h"

#include "platform/text/ini_lines.h"
#include "setup/files/text_file.h"

namespace tarn::setup {

namespace {

QString unquoted(const QString& value)
{
    // Only a matching pair is stripped: "a" becomes a, but "a' stays as it is, and a single quote
    // character is kept.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

QString ReadIniValue(const QString& nativeFile, const QString& section, const QString& key)
{
    const auto bytes = ReadTextFileBytes(nativeFile, tarn::text::kMaxIniFileBytes);
    return bytes ? FindIniValue(*bytes, section, key) : QString();
}

QString FindIniValue(const QByteArray& bytes, const QString& section, const QString& key)
{
    bool inSection = false;
    for (const QString& line : SplitAnsiLines(bytes)) {
        // A header switches the state, so keys count only below a header naming the section; a
        // later repeat of it is scanned too.
        if (const auto name = tarn::text::IniSectionOf(line)) {
            inSection = tarn::text::SameIniName(*name, section);
            continue;
        }
        if (!inSection)
            continue;
        const auto lineKey = tarn::text::IniKeyOf(line);
        if (lineKey && tarn::text::SameIniName(*lineKey, key))
            return unquoted(line.mid(line.indexOf(u'=') + 1).trimmed()).left(kMaxIniValueLength);
    }
    return {};
}

} // namespace tarn::setup
