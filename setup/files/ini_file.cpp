#include "setup/files/ini_file.h"

#include "setup/engine/ansi_code_page.h"
#include "setup/files/text_file.h"

#include "platform/files/whole_file.h"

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

// The first line end of the file, CR LF when it has none.
QByteArray lineEndOf(const QByteArray& bytes)
{
    const qsizetype at = bytes.indexOf('\n');
    const qsizetype cr = bytes.indexOf('\r');
    if (cr >= 0 && (at < 0 || cr < at))
        return cr + 1 < bytes.size() && bytes.at(cr + 1) == '\n' ? QByteArray("\r\n") : QByteArray("\r");
    return at >= 0 ? QByteArray("\n") : QByteArray("\r\n");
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

bool WriteIniValue(const QString& nativeFile, const QString& section, const QString& key, const QString& value)
{
    bool missing = false;
    const auto bytes = ReadTextFileBytes(nativeFile, kMaxIniFileBytes, &missing);
    if (!bytes && !missing)
        return false;
    const auto encoded = SetIniValue(bytes.value_or(QByteArray()), section, key, value);
    if (!encoded)
        return false;
    return tarn::files::WriteWholeFile(nativeFile, *encoded);
}

std::optional<QByteArray> SetIniValue(const QByteArray& bytes, const QString& section, const QString& key,
                                      const QString& value)
{
    const QByteArray eol = lineEndOf(bytes);
    const bool endsWithBreak = bytes.isEmpty() || bytes.endsWith('\n') || bytes.endsWith('\r');
    QStringList lines = SplitAnsiLines(bytes);
    const QString entry = key + u'=' + value;

    qsizetype sectionAt = -1;
    qsizetype insertAt = -1; // behind the section's last non-empty line
    bool done = false;
    for (qsizetype i = 0; i < lines.size() && !done; ++i) {
        if (const auto name = sectionOf(lines.at(i))) {
            if (sectionAt >= 0)
                break;
            if (sameName(*name, section)) {
                sectionAt = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (sectionAt < 0)
            continue;
        const auto lineKey = keyOf(lines.at(i));
        if (lineKey && sameName(*lineKey, key)) {
            lines[i] = entry;
            done = true;
        } else if (!lines.at(i).trimmed().isEmpty()) {
            insertAt = i + 1;
        }
    }
    if (!done && sectionAt >= 0)
        lines.insert(insertAt, entry);
    else if (!done)
        lines << u'[' + section + u']' << entry;

    QString text = lines.join(QString::fromLatin1(eol));
    if (endsWithBreak || !done)
        text += QString::fromLatin1(eol);
    return EncodeAnsiText(text);
}

} // namespace tarn::setup
