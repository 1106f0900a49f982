#include "platform/registry/machine_registry.h"

#include "platform/paths/paths.h"

#include <utility>

namespace tarn::registry {

namespace {

// One per thread, as a Registry object must be; it passes to another thread only whole,
// taken from one and adopted by the other. The main thread's goes at the program's end,
// which folds what it wrote into the database then.
thread_local KeptMachineRegistry kept;

} // namespace

Registry& MachineRegistry()
{
    const QString root = paths::machineRoot();
    if (!kept.registry || root != kept.root || !kept.registry->stillAtItsPath()) {
        kept.registry.reset(); // the old connection closes before the new one opens
        kept.registry = std::make_unique<Registry>();
        kept.root = root;
    }
    return *kept.registry;
}

KeptMachineRegistry TakeMachineRegistry()
{
    return std::exchange(kept, {});
}

void AdoptMachineRegistry(KeptMachineRegistry taken)
{
    if (!kept.registry)
        kept = std::move(taken);
}

} // namespace tarn::registry
