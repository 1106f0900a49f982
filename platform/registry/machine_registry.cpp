#include "platform/registry/machine_registry.h"

#include "platform/paths/paths.h"

#include <QString>

#include <memory>

namespace tarn::registry {

Registry& MachineRegistry()
{
    // One per thread, as a Registry object must be. The main thread's goes at the
    // program's end, which folds what it wrote into the database then.
    thread_local std::unique_ptr<Registry> kept;
    thread_local QString keptRoot;
    const QString root = paths::machineRoot();
    if (!kept || root != keptRoot || !kept->stillAtItsPath()) {
        kept.reset(); // the old connection closes before the new one opens
        kept = std::make_unique<Registry>();
        keptRoot = root;
    }
    return *kept;
}

} // namespace tarn::registry
