#include "loader/port_settings.h"

#include "loader/loader_settings.h"
#include "platform/registry/machine_registry.h"
#include "platform/registry/registry.h"

namespace tarn::loader {

void ApplyPortSettings(tarn::serial::SerialPort& port)
{
    // A first start stores both defaults: in one transaction, one sync of the registry
    // instead of one each. When the span cannot begin, each is stored on its own.
    tarn::registry::Registry& registry = tarn::registry::MachineRegistry();
    const bool gathered = registry.beginWrites();
    port.setCommPort(portNumberOf(LoadCommSetting()));
    port.setSettings(LoadCommSetting(QStringLiteral("Settings")));
    if (gathered)
        registry.commitWrites();
}

} // namespace tarn::loader
