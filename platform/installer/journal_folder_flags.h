// How the roll-back journal (install_journal.cpp, journal_folders.cpp) opens a folder
// it reaches: only the folder itself, never what a link at its name stands for.
#pragma once

#include <fcntl.h>

namespace tarn::installer::journal {

inline constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

} // namespace tarn::installer::journal
