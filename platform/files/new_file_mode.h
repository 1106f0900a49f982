// The mode a file made by this process gets: what an installed or exported file carries,
// so that what an administrator installs for all users is readable by all of them.
#pragma once

#include <sys/types.h>

namespace tarn::files {

// The umask's share of 0666, or of 0777 for a program (0644 and 0755 under the usual
// umask 022).
mode_t NewFileMode(bool program);

} // namespace tarn::files
