// The name by which a file or folder this process holds open is reached, wherever its
// own name leads meanwhile: for the libraries (archives, cabinets, SQLite) that open
// what they use by name.
#pragma once

#include <QString>

namespace tarn::files {

// "/proc/self/fd/<fd>": the kernel hands out what the handle holds, not what its path
// names now.
QString HeldName(int fd);

} // namespace tarn::files
