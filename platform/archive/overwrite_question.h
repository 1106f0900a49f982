// What an overwrite question tells about the file on disk and the entry that
// would replace it.
#pragma once

#include <cstdint>

namespace tarn::archive {

struct OverwriteQuestion {
    uint64_t existingSize = 0;
    uint64_t existingTime = 0; // FILETIME
    uint64_t entrySize = 0;
    uint64_t entryTime = 0;    // FILETIME
    int32_t entryIndex = 0;    // among the wanted entries, from 0
};

} // namespace tarn::archive
