/*
 * Checks one S-record line and returns its type, address and data. The hex pairs after the
 * two-character start become bytes, and the count, length, address width and checksum must all
 * agree before any field is filled.
 */
#include "tools/regsim/srecord.h"

namespace tarn::regsim {
namespace {

// The value of one hex digit in either case, or -1, which the caller treats as not hexadecimal.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Address width in bytes per record type; 0 for a type that does not exist.
int addressBytes(int type)
{
    switch (type) {
    case 0:
    case 1:
    case 5:
    case 9:
        return 2;
    case 2:
    case 6:
    case 8:
        return 3;
    case 3:
    case 7:
        return 4;
    default:
        return 0;
    }
}

std::optional<SRecord> fail(QString* error, const char* reason)
{
    if (error != nullptr)
        *error = QString::fromLatin1(reason);
    return std::nullopt;
}

} // namespace

std::optional<SRecord> parseSRecord(const QByteArray& line, QString* error)
{
    const QByteArray text = line.trimmed();
    if (text.size() < 4 || (text[0] != 'S' && text[0] != 's'))
        return fail(error, "not a record");
    const int type = text[1] - '0';
    // Type 4 has width 0 and is refused just like a character that is not a digit.
    if (text[1] < '0' || text[1] > '9' || addressBytes(type) == 0)
        return fail(error, "unknown record type");
    const qsizetype hexLength = text.size() - 2;
    if (hexLength % 2 != 0)
        return fail(error, "odd number of hexadecimal digits");
    QByteArray bytes;
    bytes.reserve(hexLength / 2);
    for (qsizetype i = 2; i < text.size(); i += 2) {
        const int hi = hexDigit(text[i]);
        const int lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return fail(error, "not hexadecimal");
        bytes += static_cast<char>(hi * 16 + lo);
    }
    // The count byte covers address, data and checksum: for "S1030000FC" the bytes are 03 00 00
    // FC, and the count 3 equals four bytes less the count byte itself.
    const int count = static_cast<unsigned char>(bytes[0]);
    if (count != bytes.size() - 1)
        return fail(error, "byte count does not match the line");
    const int width = addressBytes(type);
    if (count < width + 1)
        return fail(error, "record too short for its address");
    // The sum runs over count, address and data: 03+00+00 is 3, ~3 & 0xFF is 0xFC, and that
    // matches the last byte.
    unsigned sum = 0;
    for (qsizetype i = 0; i < bytes.size() - 1; ++i)
        sum += static_cast<unsigned char>(bytes[i]);
    if (static_cast<unsigned char>(~sum & 0xFF) != static_cast<unsigned char>(bytes.back()))
        return fail(error, "checksum mismatch");
    SRecord record;
    record.type = type;
    // The address is big-endian, highest byte first; the data is whatever lies between address and
    // checksum, which is empty in the example above.
    for (int i = 0; i < width; ++i)
        record.address = (record.address << 8) | static_cast<unsigned char>(bytes[1 + i]);
    record.data = bytes.mid(1 + width, count - width - 1);
    return record;
}

} // namespace tarn::regsim
