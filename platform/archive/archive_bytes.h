// What the archive readers' own header walks share: numbers as the formats store them
// (least significant byte first), bytes read at a place of the open archive, all of
// them or none, and the size of the blocks the archive is read in.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn::archive {

// Big enough that reads of the archive stay few; the formats buffer on their own.
inline constexpr std::size_t kArchiveReadBlockSize = 64 * 1024;

std::uint64_t LittleEndianNumber(const std::uint8_t* bytes, std::size_t length);

// False when the file ends first or a read fails.
bool ReadBytesAt(int fd, std::uint64_t offset, std::uint8_t* into, std::size_t length);

} // namespace tarn::archive
