// Which device stands for "COMn": the link <root>/dosdevices/comN when there is one
// (a user links it to /dev/ttyUSB0, the simulator to its pseudo-terminal), else the
// machine's own /dev/ttyS<n-1>. An account that uses another account's install for all
// users maps its ports in its own root, which comes first. Ports are only ever named
// by their number.
#pragma once

#include <QString>
#include <QStringList>

namespace tarn::serial {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 255;

// Empty for a number outside kFirstPort..kLastPort. A link that points nowhere is
// still the port's device, so that an unplugged adapter is reported as missing rather
// than replaced by another port.
QString devicePathForPort(int n);

// The machine roots whose dosdevices folders map ports, the first that maps one
// winning: the account's own root, then the machine root when they differ.
QStringList PortLinkRoots();

} // namespace tarn::serial
