/*
 * Both calls loop over pread or pwrite, moving the buffer pointer and the file offset forward
 * together by each count returned, until the length left reaches zero.
 */
#include "platform/files/positional_io.h"

#include <cerrno>

#include <unistd.h>

namespace tarn::files {

bool ReadFullyAt(int fd, std::uint64_t offset, void* data, std::uint64_t length)
{
    auto* at = static_cast<char*>(data);
    while (length > 0) {
        const ssize_t n = ::pread(fd, at, length, static_cast<off_t>(offset));
        // An interrupted call is repeated at the same place.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Zero bytes would loop forever, so it ends the loop with EIO as errno.
            if (n == 0)
                errno = EIO;
            return false;
        }
        at += n;
        length -= static_cast<std::uint64_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool WriteFullyAt(int fd, std::uint64_t offset, const void* data, std::uint64_t length)
{
    const auto* at = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, at, length, static_cast<off_t>(offset));
        // The same retry and EIO rules as in ReadFullyAt apply to writes.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        at += n;
        length -= static_cast<std::uint64_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

} // namespace tarn::files
