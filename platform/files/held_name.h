// The name by which a file or folder this process holds open is reached, wherever its
// own name leads meanwhile: for the libraries (archives, cabinets, SQLite) that open
// what they use by name.
#pragma once

#include <QString>

namespace tarn::files {

// "/proc/self/fd/<fd>": the kernel hands out what the handle holds, not what its path
// names now.
QString HeldName(int fd);

// Where the handle's file or folder lies now, as the system tells it (for a reason to
// name it, and for the folder a program's "$ORIGIN" stands for); the handle's name when
// the system cannot tell.
QString WhereHeld(int fd);

} // namespace tarn::files
