// What the archive readers' own header walks share: numbers as the formats store them
// (least significant byte first) and bytes read at a place of the open archive, all of
// them or none.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn::archive {

std::uint64_t LittleEndianNumber(const std::uint8_t* bytes, std::size_t length);

// False when the file ends first or a read fails.
bool ReadBytesAt(int fd, std::uint64_t offset, std::uint8_t* into, std::size_t length);

} // namespace tarn::archive
