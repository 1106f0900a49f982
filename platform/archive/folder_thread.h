// Runs work inside a folder without moving the rest of the process there.
//
// The extraction checks and writes paths relative to the target folder, so no
// entry name can reach outside it; that needs the target folder as working
// directory. The work runs on a thread of its own that detaches its
// working directory from the process first, so the caller's threads never see it
// change.
#pragma once

#include <functional>
#include <string>

namespace tarn::archive {

// Creates folder (with its parents) when missing, runs work there on a helper
// thread and waits for it. Returns work's result, or VAQ_ERROR_CANNOT_WRITE when
// the folder cannot be made or entered.
int runInFolder(const std::string& folder, const std::function<int()>& work);

} // namespace tarn::archive
