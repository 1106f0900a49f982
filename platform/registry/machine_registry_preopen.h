// The machine root and its registry, made ready on a thread of its own at a program's start.
#pragma once

#include <thread>

namespace tarn::registry {

// The first start in a new machine root makes the root and its registry and flushes them
// to disk, which takes longer than the rest of the start before the first window. Made
// before the QApplication, this opens the machine's registry (making what is missing, by
// the same rules as any open) while the application connects to the display; the
// connection it opened closes with its thread. wait() before the program opens the
// registry itself, which then finds it made: an open that failed here fails there again
// and is told there.
class MachineRegistryPreopen {
public:
    MachineRegistryPreopen();
    ~MachineRegistryPreopen(); // waits
    MachineRegistryPreopen(const MachineRegistryPreopen&) = delete;
    MachineRegistryPreopen& operator=(const MachineRegistryPreopen&) = delete;

    void wait();

private:
    std::thread opening_;
};

} // namespace tarn::registry
