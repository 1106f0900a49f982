// One line of a Motorola S-record image, checked the way a boot loader checks what it is
// about to program.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace tarn::regsim {

struct SRecord {
    int type = 0;         // 0 header, 1-3 data, 5-6 record count, 7-9 start address (end)
    quint32 address = 0;
    QByteArray data;

    bool isData() const { return type >= 1 && type <= 3; }
    bool isTermination() const { return type >= 7 && type <= 9; }
};

// Parses one record line (surrounding blanks allowed, no line end). Nothing, with the
// reason in error, for a line that is not a well-formed record: a wrong start, an
// unknown type, a character that is not hexadecimal, a byte count that does not match
// the line, or a wrong checksum.
std::optional<SRecord> parseSRecord(const QByteArray& line, QString* error = nullptr);

} // namespace tarn::regsim
