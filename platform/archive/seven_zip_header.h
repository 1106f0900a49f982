// A 7z archive's header checked before the archive reader sees it. The reader makes
// room for every folder, stream and file the header declares before it reads any of
// them, so a few bytes that declare a hundred million files make it take gigabytes for
// minutes. What the header declares is counted here first, from the header's own
// bytes (a compressed header is unpacked within the same bound), and an archive that
// declares more than any setup's media holds is refused with the reason.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tarn::archive {

// The most header bytes (packed or unpacked) and the most folders, coders, streams
// and files together an archive may declare: a reader that makes room for them all
// stays within a few hundred megabytes.
inline constexpr uint64_t kSevenZipHeaderLimit = 64ull << 20;
inline constexpr uint64_t kSevenZipItemLimit = 2'000'000;

struct SevenZipHeaderCheck {
    // Why the archive cannot be read at all: a header beyond the limits, a file that
    // ends before its header, a 7z archive behind a program. Nothing for a file that is
    // no 7z archive, or one whose header keeps within the limits (or is damaged in a way
    // the reader finds and words on its own).
    std::optional<std::string> refusal;
    // The files, by their place in the header (from 0), whose data is packed with a
    // chain of coders the reader decodes wrongly although it knows each coder (a branch
    // filter other than x86 before LZMA, x86 before PPMd), with that chain
    // ("ARM before LZMA"). The reader would call their data damaged.
    std::map<uint64_t, std::string> unreadableChains;
};

SevenZipHeaderCheck CheckSevenZipHeader(int fd);

// Whether the open file starts with the 7z signature.
bool IsSevenZipArchive(int fd);

} // namespace tarn::archive
