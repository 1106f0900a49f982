// Where an ELF file's image ends. The suite's files carry data behind their
// image (the setup program its install script, the archive library its language
// file); the loader maps only what the image's headers name, so whatever lies
// beyond the furthest of them is free for such data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace tarn::archive {

// Reads count bytes at offset into buffer; false when the file ends before.
using ReadAt = std::function<bool(uint64_t offset, void* buffer, size_t count)>;

// The size of the image in a file of fileSize bytes: the furthest end of its ELF
// header, program header table, section header table, segments and sections with
// bytes in the file. 32- and 64-bit files of either byte order. Empty when the
// file is no ELF file or its tables or sections reach beyond its end.
std::optional<uint64_t> elfImageSize(const ReadAt& read, uint64_t fileSize);

} // namespace tarn::archive
