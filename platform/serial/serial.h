// The serial port layer in one include.
#pragma once

#include "platform/serial/device_path.h"
#include "platform/serial/port_settings.h"
#include "platform/serial/serial_port.h"
