#include "loader/port_settings.h"

#include "loader/loader_settings.h"

namespace tarn::loader {

void ApplyPortSettings(tarn::serial::SerialPort& port)
{
    port.setCommPort(portNumberOf(LoadCommSetting()));
    port.setSettings(LoadCommSetting(QStringLiteral("Settings")));
}

} // namespace tarn::loader
