/*
 * Reads and writes the PID list file. ReadPidListFile loads the whole file up to a size limit and
 * checks every line with IsPidListContent before ParsePidList turns the lines into records. The
 * check runs on the raw bytes first, so a damaged file yields no records rather than part of a
 * list. WritePidListFile makes the folder, then writes EncodePidList's CR LF lines. EachLine is
 * the one line splitter that both the check and the parser use.
 */
#include "configurator/screens/pid/pid_list_file.h"

#include "platform/paths/native_files.h"

#include "configurator/link/common/file_routines.h"
#include "platform/files/whole_file.h"
#include "configurator/screens/pid/pid_record.h"
#include "platform/paths/account_part.h"
#include "platform/paths/paths.h"

#include <QFileInfo>

namespace tarn::screens::pid {

namespace {

QString InCommonData(const QString& relative)
{
    return tarn::paths::specialFolderWindows(tarn::paths::SpecialFolder::CommonAppData)
        + QStringLiteral("\\Tallis\\TarnQ750") + relative;
}

} // namespace

// An account that did not install the suite keeps its own list (see paths::AccountRoot()).
QString PidListWritePath()
{
    return tarn::paths::CommonDataFileToWrite(InCommonData(QStringLiteral("\\PIDList.dat")));
}

QString PidListReadPath()
{
    return tarn::paths::CommonDataFileToRead(InCommonData(QStringLiteral("\\pidlist.dat")));
}

namespace {

// Follows the layout BuildPidRecord makes. For "  3.  ...", the loop skips two blanks and reads
// the digit 3, then needs '.' or ',' and two blanks. Every later byte must be 0x20 or above and
// not DEL; the unsigned cast lets the code page's upper half pass. A line with no digits fails.
bool isPidRecordLine(const char* line, qsizetype length)
{
    if (length > PidRecordMaxLength)
        return false;
    qsizetype at = 0;
    while (at < length && line[at] == ' ')
        ++at;
    const qsizetype digits = at;
    while (at < length && line[at] >= '0' && line[at] <= '9')
        ++at;
    // The length test comes first, so line[at + 2] is never read past the end.
    if (at == digits || length - at < 3 || (line[at] != '.' && line[at] != ',') || line[at + 1] != ' '
        || line[at + 2] != ' ')
        return false;
    for (qsizetype i = at + 3; i < length; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

// Hands each line to `visit` (its start and length, without its end) until `visit`
// says stop; false when it did. A line ends at LF; the CR before it belongs to the line
// end. A last line without its end still counts.
template <class Visit>
bool EachLine(const QByteArray& bytes, Visit visit)
{
    // Example: "a\r\nb" gives "a" (length 1, CR dropped), then "b", which has no LF. A file ending
    // in LF gives no empty last line, because start then equals size.
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        qsizetype stop = end;
        if (stop > start && bytes.at(stop - 1) == '\r')
            --stop;
        if (!visit(bytes.constData() + start, stop - start))
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

bool IsPidListContent(const QByteArray& bytes)
{
    return EachLine(bytes, [](const char* line, qsizetype length) {
        // Empty lines pass, so a blank line never marks the file damaged.
        return length == 0 || isPidRecordLine(line, length);
    });
}

QStringList ParsePidList(const QByteArray& bytes, QChar decimalSeparator)
{
    QStringList records;
    EachLine(bytes, [&](const char* line, qsizetype length) {
        if (length > 0)
            records.append(AdaptDecimalSeparator(QString::fromLatin1(line, length), decimalSeparator));
        return true;
    });
    return records;
}

PidListRead ReadPidListFile(const QString& path, QChar decimalSeparator)
{
    PidListRead read;
    if (path.isEmpty())
        return read;
    QString why;
    bool missing = false;
    const std::optional<QByteArray> bytes = tarn::paths::ReadWholeFileAt(path, PidListSizeLimit, &why, &missing);
    // A missing file is no error: the status stays Missing with no records. Any other failure
    // keeps its reason for the message.
    if (!bytes) {
        if (missing)
            return read;
        read.status = PidListRead::Status::Unreadable;
        read.reason = tarn::paths::ReasonAfterPath(path, why);
        return read;
    }
    if (!IsPidListContent(*bytes)) {
        read.status = PidListRead::Status::Damaged;
        return read;
    }
    read.records = ParsePidList(*bytes, decimalSeparator);
    read.status = PidListRead::Status::Read;
    return read;
}

QByteArray EncodePidList(const QStringList& records)
{
    QByteArray bytes;
    for (const QString& record : records) {
        // toLatin1 is the counterpart of the fromLatin1 used when reading. Every record ends with
        // CR LF, the last one too.
        bytes += record.toLatin1();
        bytes += "\r\n";
    }
    return bytes;
}

bool WritePidListFile(const QString& path, const QStringList& records)
{
    // An empty path, or a folder that cannot be made, writes nothing and returns false.
    if (path.isEmpty())
        return false;
    const QString folder = QFileInfo(path).absolutePath();
    if (!tarn::link::CreateFolderPath(folder))
        return false;
    return tarn::paths::WriteWholeFileAt(path, EncodePidList(records), nullptr);
}

} // namespace tarn::screens::pid
