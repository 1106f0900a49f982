// The machine root and its registry, opened on a thread of its own at a program's start.
#pragma once

#include "platform/registry/machine_registry.h"

#include <thread>

namespace tarn::registry {

// The first start in a new machine root makes the root and its registry and flushes them
// to disk, which takes longer than the rest of the start before the first window. Made
// before the QApplication, this opens the machine's registry (making what is missing, by
// the same rules as any open) while the application connects to the display. wait()
// hands the connection to the calling thread as its kept registry (MachineRegistry()),
// before the program first uses it: an open that failed here is tried again there and
// its reason told there.
class MachineRegistryPreopen {
public:
    MachineRegistryPreopen();
    ~MachineRegistryPreopen(); // waits; a connection not handed over closes
    MachineRegistryPreopen(const MachineRegistryPreopen&) = delete;
    MachineRegistryPreopen& operator=(const MachineRegistryPreopen&) = delete;

    void wait();

private:
    KeptMachineRegistry opened_; // written by the thread, read after it ended
    std::thread opening_;
};

} // namespace tarn::registry
