/*
 * Opens the machine registry on a worker thread at construction. wait() joins that thread and
 * hands the connection to the calling thread.
 */
#include "platform/registry/machine_registry_preopen.h"

#include <utility>

namespace tarn::registry {

MachineRegistryPreopen::MachineRegistryPreopen()
    : opening_([this] {
          MachineRegistry();
          // Taken out of the worker's thread-local slot, which the end of the worker thread would
          // otherwise close.
          opened_ = TakeMachineRegistry();
      })
{
}

MachineRegistryPreopen::~MachineRegistryPreopen()
{
    if (opening_.joinable())
        opening_.join();
}

void MachineRegistryPreopen::wait()
{
    if (!opening_.joinable())
        return;
    opening_.join();
    AdoptMachineRegistry(std::move(opened_));
}

} // namespace tarn::registry
