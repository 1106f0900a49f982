#include "configurator/link/common/registry_check.h"

#include "platform/registry/machine_registry.h"
#include "platform/ui/message_box.h"

#include <QTextStream>

namespace tarn::link {

bool CheckRegistryAtStart(const QString& program)
{
    // The store the program then keeps: the check opens it once for all its settings.
    const registry::Registry& store = registry::MachineRegistry();
    if (store.isOpen())
        return true;
    const QString reason = QStringLiteral("The registry cannot be used: %1").arg(store.lastError());
    QTextStream(stderr) << program << ": " << reason << '\n';
    ui::MessageBox(reason, program, ui::Icon::Critical);
    return false;
}

} // namespace tarn::link
