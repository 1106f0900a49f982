// The machine's registry as the calling thread keeps it, so that a program reads and
// writes its settings through one connection instead of opening the database for each
// value.
#pragma once

#include "platform/registry/registry.h"

namespace tarn::registry {

// Opened on the thread's first call and kept for the thread's life. A read outside
// gathered writes still sees every other program's last write, as a fresh connection
// would. It is opened anew when the machine root changes or its database is no longer
// the file it opened (removed, or replaced by another), so that nothing is written into
// a file that has lost its name; and when it could not be opened, so that a later call
// tries again.
Registry& MachineRegistry();

} // namespace tarn::registry
