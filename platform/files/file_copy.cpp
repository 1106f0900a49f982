#include "platform/files/file_copy.h"

#include <cerrno>
#include <vector>

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tarn::files {

namespace {

constexpr size_t kPiece = 1 << 20;
// A piece of the copy inside the kernel: large enough that the calls cost nothing,
// small enough that a stop is seen within a few milliseconds.
constexpr size_t kKernelPiece = 16 * kPiece;

bool stopped(const std::atomic<bool>* stop)
{
    if (stop && stop->load()) {
        errno = ECANCELED;
        return true;
    }
    return false;
}

} // namespace

bool CopyFileContents(int in, int out, const std::atomic<bool>* stop)
{
    if (::ioctl(out, FICLONE, in) == 0)
        return true;
    for (;;) {
        if (stopped(stop))
            return false;
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kKernelPiece, 0);
        if (n == 0)
            return true;
        if (n < 0 && errno != EINTR)
            break; // what it copied stays: both offsets stand past it
    }
    std::vector<char> piece(kPiece);
    for (;;) {
        if (stopped(stop))
            return false;
        const ssize_t n = ::read(in, piece.data(), piece.size());
        if (n == 0)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, piece.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                if (w == 0)
                    errno = EIO; // a file that takes no more would loop here for ever
                return false;
            }
            done += w;
        }
    }
}

} // namespace tarn::files
