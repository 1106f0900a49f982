// Which device stands for "COMn": the link <root>/dosdevices/comN when there is one
// (a user links it to /dev/ttyUSB0, the simulator to its pseudo-terminal), else the
// machine's own /dev/ttyS<n-1>. Ports are only ever named by their number.
#pragma once

#include <QString>

namespace tarn::serial {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 255;

// Empty for a number outside kFirstPort..kLastPort. A link that points nowhere is
// still the port's device, so that an unplugged adapter is reported as missing rather
// than replaced by another port.
QString devicePathForPort(int n);

} // namespace tarn::serial
