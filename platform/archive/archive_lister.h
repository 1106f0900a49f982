// Lists an archive's entries for OpenListArchive and the wrapper's listing.
#pragma once

#include "platform/archive/archive_reader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarn::archive {

struct ListedEntry {
    std::string name;
    uint64_t size = 0;
    uint64_t fileTime = 0;
    uint32_t attributes = 0;
};

// 0 and the entries, or the error code. The password is tried on the first
// encrypted entry, so a wrong one fails the listing rather than the extraction
// that follows it.
int listArchive(const std::string& path, PasswordSource& password, std::vector<ListedEntry>& entries);

} // namespace tarn::archive
