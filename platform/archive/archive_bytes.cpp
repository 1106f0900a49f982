/*
 * Reads little-endian numbers and exact byte ranges at file offsets with pread, without moving the
 * descriptor's file position.
 */
#include "platform/archive/archive_bytes.h"

#include <sys/types.h>
#include <unistd.h>

namespace tarn::archive {

std::uint64_t LittleEndianNumber(const std::uint8_t* bytes, std::size_t length)
{
    std::uint64_t value = 0;
    // Starts from the last byte so it ends up highest: {0x34, 0x12} gives 0x1234.
    for (std::size_t i = length; i-- > 0;)
        value = value << 8 | bytes[i];
    return value;
}

bool ReadBytesAt(int fd, std::uint64_t offset, std::uint8_t* into, std::size_t length)
{
    while (length > 0) {
        const ssize_t got = ::pread(fd, into, length, static_cast<off_t>(offset));
        // A return of 0 means the file ended before `length` bytes were read; a negative one means
        // an error.
        if (got <= 0)
            return false;
        into += got;
        offset += static_cast<std::uint64_t>(got);
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace tarn::archive
