// Reads and writes at a given place of an open file, carried on until every byte is
// through: one call may move fewer bytes than asked (a signal, a large request), and
// a file format's structures are only of use whole.
#pragma once

#include <cstdint>

namespace tarn::files {

// False with errno set when the file ends first (EIO) or a read fails.
bool ReadFullyAt(int fd, std::uint64_t offset, void* data, std::uint64_t length);
// False with errno set when a write fails or the file takes no more (EIO).
bool WriteFullyAt(int fd, std::uint64_t offset, const void* data, std::uint64_t length);

} // namespace tarn::files
