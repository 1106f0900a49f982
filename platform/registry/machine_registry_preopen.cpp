#include "platform/registry/machine_registry_preopen.h"

#include "platform/registry/machine_registry.h"

namespace tarn::registry {

MachineRegistryPreopen::MachineRegistryPreopen() : opening_([] { MachineRegistry(); })
{
}

MachineRegistryPreopen::~MachineRegistryPreopen()
{
    wait();
}

void MachineRegistryPreopen::wait()
{
    if (opening_.joinable())
        opening_.join();
}

} // namespace tarn::registry
