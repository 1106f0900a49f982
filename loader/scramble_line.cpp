#include "loader/scramble_line.h"

namespace tarn::loader {

QByteArray ScrambleLine(const QByteArray& line, const QByteArray& key, int step)
{
    if (line.size() < 2 || key.size() < 2)
        return line;

    unsigned running = 0;
    for (char k : key)
        running = (running + quint8(k)) & 0x7F;

    QByteArray out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const unsigned plain = quint8(line.at(i));
        // Position p (from 1) pairs with key byte (p mod length) + 1, counted from 1.
        const unsigned keyByte = quint8(key.at((i + 1) % key.size()));
        unsigned mixed = (keyByte ^ plain ^ running) & 0x7F;
        // Never produce a byte that would break the line apart or end the file.
        if (mixed == 0 || mixed == 9 || mixed == 10 || mixed == 13 || mixed == 26)
            mixed = plain;
        out.append(char(mixed));
        running = (running + unsigned(step)) & 0x7F;
    }
    return out;
}

} // namespace tarn::loader
