// The machine's registry as the calling thread keeps it, so that a program reads and
// writes its settings through one connection instead of opening the database for each
// value.
#pragma once

#include "platform/registry/registry.h"

#include <QString>

#include <memory>

namespace tarn::registry {

// Opened on the thread's first call and kept for the thread's life. A read outside
// gathered writes still sees every other program's last write, as a fresh connection
// would. It is opened anew when the machine root changes or its database is no longer
// the file it opened (removed, or replaced by another), so that nothing is written into
// a file that has lost its name; and when it could not be opened, so that a later call
// tries again.
Registry& MachineRegistry();

// A thread's kept registry and the machine root it was opened for, handed whole from a
// thread that is done with it to another: a program's start opens it on a thread of its
// own while the application connects to the display.
struct KeptMachineRegistry {
    std::unique_ptr<Registry> registry;
    QString root;
};

// Takes the calling thread's kept registry from it; its next MachineRegistry() opens one anew.
KeptMachineRegistry TakeMachineRegistry();

// Keeps `taken` as the calling thread's registry unless the thread keeps one already.
// MachineRegistry() checks it as it checks any kept one, so that one opened for another
// root, or whose file was replaced meanwhile, is opened anew.
void AdoptMachineRegistry(KeptMachineRegistry taken);

} // namespace tarn::registry
