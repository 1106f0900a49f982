/*
 * Checks a firmware file as S-records before any of it is sent, and returns either the records to
 * stream or a reason for refusal with a line number. checkSRecordImage splits the file into lines,
 * strips CR and hands each line to checkRecord, which decodes the hex pairs and checks the type,
 * count and checksum. The loop tracks whether a data record and an end record have been seen and
 * cuts off anything after the end record. readSRecordFile reads the whole file under a size limit
 * and passes it on.
 */
#include "loader/srecord_check.h"

#include "platform/paths/native_files.h"

#include "platform/files/whole_file.h"

namespace tarn::loader {
namespace {

// A record longer than this cannot carry a one-byte count.
constexpr int kMaxRecordChars = 4 + 2 * 255;

// Returns the value of one hex digit in either case, or -1 when the character is not one.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Address bytes per record type; 0 marks a type that carries no known layout.
int addressBytes(char type)
{
    switch (type) {
    case '0': case '1': case '5': case '9': return 2;
    case '2': case '6': case '8': return 3;
    case '3': case '7': return 4;
    default: return 0;
    }
}

// Only S1 to S3 count as data; S7 to S9 close the file.
bool isDataRecord(char type) { return type == '1' || type == '2' || type == '3'; }
bool isEndRecord(char type) { return type == '7' || type == '8' || type == '9'; }

// Empty text when the record is sound, else the reason.
QString checkRecord(const QByteArray& line)
{
    // Boot loaders take the type letter in either case; the line goes out as it stands.
    if (line.size() < 4 || (line.at(0) != 'S' && line.at(0) != 's'))
        return QStringLiteral("it is not an S-record");
    // The length is capped before decoding, so the count byte can never exceed 255.
    if (line.size() > kMaxRecordChars)
        return QStringLiteral("the record is too long");
    const char type = line.at(1);
    const int address = addressBytes(type);
    if (address == 0)
        return QStringLiteral("the record type is unknown");
    // The type takes two characters, and every byte after them needs two digits, so an odd
    // remainder cannot decode.
    if ((line.size() - 2) % 2 != 0)
        return QStringLiteral("the record has an odd number of digits");
    QByteArray bytes;
    bytes.reserve((line.size() - 2) / 2);
    for (int i = 2; i < line.size(); i += 2) {
        const int high = hexValue(line.at(i));
        const int low = hexValue(line.at(i + 1));
        if (high < 0 || low < 0)
            return QStringLiteral("the record holds a character that is not a hex digit");
        bytes.append(char(high * 16 + low));
    }
    // The count covers the address, data and checksum bytes; for example S113 gives 0x13 = 19
    // bytes, which is 2 address bytes, 16 data bytes and 1 checksum byte.
    const int count = quint8(bytes.at(0));
    if (count != bytes.size() - 1)
        return QStringLiteral("the record's byte count does not match its length");
    // The count must cover at least the address bytes and the checksum; an S1 record needs a count
    // of 3 or more.
    if (count < address + 1)
        return QStringLiteral("the record is too short for its address");
    unsigned sum = 0;
    for (int i = 0; i < bytes.size() - 1; ++i)
        sum += quint8(bytes.at(i));
    // The checksum is the ones' complement of the low byte of the sum of the count, address and
    // data bytes.
    if (quint8(~sum & 0xFF) != quint8(bytes.back()))
        return QStringLiteral("the record's checksum is wrong");
    return {};
}

SRecordImage refuse(const QString& reason)
{
    SRecordImage image;
    image.error = reason;
    return image;
}

} // namespace

SRecordImage checkSRecordImage(const QByteArray& content)
{
    // Lines are split on LF only; a CR before each LF is stripped in the loop.
    QList<QByteArray> lines = content.split('\n');
    // A final line end does not start another record.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return refuse(QStringLiteral("The file is empty."));

    bool sawData = false;
    bool sawEnd = false;
    qsizetype records = 0;
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray& line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const QString where = QStringLiteral("Line %1: ").arg(i + 1);
        // Once the end record has been seen, the only lines allowed are blank ones, where spaces
        // or tabs count as blank; any other line refuses the file, including a second end record.
        if (sawEnd) {
            // Editors and build tools leave blank lines after the end record; they
            // carry nothing and are not sent.
            if (line.trimmed().isEmpty())
                continue;
            return refuse(where + QStringLiteral("there is more after the end record."));
        }
        // An empty line before the end record refuses the file.
        if (line.isEmpty())
            return refuse(where + QStringLiteral("the line is empty."));
        const QString fault = checkRecord(line);
        if (!fault.isEmpty())
            return refuse(where + fault + QLatin1Char('.'));
        const char type = line.at(1);
        sawData = sawData || isDataRecord(type);
        // This is assigned, not accumulated, because any non-blank line after the end record has
        // already refused the file.
        sawEnd = isEndRecord(type);
        // Records the position after the last record, so the resize below drops the trailing blank
        // lines.
        records = i + 1;
    }
    if (!sawEnd)
        return refuse(QStringLiteral("The file has no end record; it may be cut short."));
    // A file holding only an end record is refused here.
    if (!sawData)
        return refuse(QStringLiteral("The file holds no data records."));

    SRecordImage image;
    image.ok = true;
    lines.resize(records);
    image.lines = std::move(lines);
    // This is the length of the whole file, line ends and trailing blank lines included, not the
    // bytes sent.
    image.byteCount = content.size();
    return image;
}

SRecordImage readSRecordFile(const QString& path)
{
    QString error;
    // Reading stops at kSRecordFileSizeLimit, and the reader's error text is passed into the
    // refusal message.
    const std::optional<QByteArray> content = tarn::paths::ReadWholeFileAt(path, kSRecordFileSizeLimit, &error);
    if (!content)
        return refuse(QStringLiteral("The file cannot be read: %1").arg(error));
    return checkSRecordImage(*content);
}

} // namespace tarn::loader
