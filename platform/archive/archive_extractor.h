// Extracts an archive into a folder for ExtractArchive and the wrapper.
//
// The whole archive is checked before anything is written: every wanted entry
// must land inside the target folder, links must keep pointing inside it, and
// every wanted name must be in the archive. Each file is then written under a
// temporary name beside its place and renamed into place once whole, so a
// failure never leaves half a file or spoils the file it would replace.
#pragma once

#include "platform/archive/archive_reader.h"
#include "platform/archive/overwrite_question.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarn::archive {

struct ExtractRequest {
    std::string archivePath;
    std::string targetFolder;
    std::optional<std::vector<std::string>> wantedNames; // none: every entry
    bool withoutPaths = false;
    PasswordSource* password = nullptr;
    // False stops the extraction.
    std::function<bool(const std::string& entryName, int64_t bytesDone, int64_t bytesTotal)> progress;
    std::function<bool(int32_t entryIndex, int32_t entryCount)> fileDone;
    // VAQ_OVERWRITE_KEEP or VAQ_OVERWRITE_REPLACE; anything else stops. Without
    // it, existing files are replaced.
    std::function<int32_t(const OverwriteQuestion&)> overwrite;
    // When given, gets why an unsafe entry was refused or a write failed: the entry
    // and the reason, for a log that says more than the error code.
    std::string* failureReason = nullptr;
};

// 0 or the error code (VAQ_ERROR_*).
int extractArchive(const ExtractRequest& request);

} // namespace tarn::archive
