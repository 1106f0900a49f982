// The line settings text of a serial port, "baud,parity,data bits,stop bits" as in
// "4800,N,8,1". Such texts come from stored settings and go into regulator command
// lines, so only that exact form is accepted.
#pragma once

#include <QString>

#include <optional>

namespace tarn::serial {

struct PortSettings {
    int baud = 4800;
    char parity = 'N';      // 'N' none, 'E' even, 'O' odd, 'M' mark, 'S' space
    int dataBits = 8;       // 4 to 8
    double stopBits = 1;    // 1, 1.5 or 2

    // The settings as text: "4800,N,8,1", "9600,E,7,1.5".
    QString text() const;

    friend bool operator==(const PortSettings&, const PortSettings&) = default;
};

// Reads exactly four comma-separated fields with no blanks: a baud rate of 50 to
// 4000000 without leading zeros, one parity letter N, E, O, M or S (either case), data
// bits 4 to 8, stop bits 1, 1.5 or 2. Anything else gives nullopt and, when `error` is
// given, a sentence that says what is wrong.
std::optional<PortSettings> parseSettings(const QString& text, QString* error = nullptr);

} // namespace tarn::serial
