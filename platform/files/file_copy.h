// The bytes of a large file copied without passing through this process where the
// system can: a clone that shares the blocks until either file changes (file systems
// that copy on write), else a copy inside the kernel, else large pieces through memory
// (another file system kind, an old kernel). Memory never holds more than a piece.
#pragma once

#include <atomic>

namespace tarn::files {

// Copies `in` from its start into `out`, a new and empty file. False with errno set
// when a read or write fails, or when `stop` (if given) is raised between pieces
// (ECANCELED); what was copied stays in `out`.
bool CopyFileContents(int in, int out, const std::atomic<bool>* stop = nullptr);

} // namespace tarn::files
