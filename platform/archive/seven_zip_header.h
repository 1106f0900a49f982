// A 7z archive's header checked before the archive reader sees it. The reader makes
// room for every folder, stream and file the header declares before it reads any of
// them, so a few bytes that declare a hundred million files make it take gigabytes for
// minutes. What the header declares is counted here first, from the header's own
// bytes (a compressed header is unpacked within the same bound), and an archive that
// declares more than any setup's media holds is refused with the reason.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarn::archive {

// The most header bytes (packed or unpacked) and the most folders, coders, streams
// and files together an archive may declare: a reader that makes room for them all
// stays within a few hundred megabytes.
inline constexpr uint64_t kSevenZipHeaderLimit = 64ull << 20;
inline constexpr uint64_t kSevenZipItemLimit = 2'000'000;

// Why the 7z archive in the open file cannot be read within bounded memory; nothing
// for a file that is no 7z archive, or one whose header keeps within the limits (or is
// damaged in a way the reader finds on its own, such as a file cut short).
std::optional<std::string> SevenZipHeaderRefusal(int fd);

// Whether the open file starts with the 7z signature.
bool IsSevenZipArchive(int fd);

} // namespace tarn::archive
