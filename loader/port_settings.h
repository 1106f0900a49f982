#pragma once
#include "platform/serial/serial_port.h"

namespace tarn::loader {

// Puts the stored port name and settings text on the port.
void ApplyPortSettings(tarn::serial::SerialPort& port);

} // namespace tarn::loader
