#include "platform/files/file_copy.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tarn::files {

namespace {

constexpr size_t kPiece = 1 << 20;
// A piece of the copy inside the kernel: large enough that the calls cost nothing,
// small enough that a stop is seen within a few milliseconds.
constexpr size_t kKernelPiece = 16 * kPiece;
// A piece written to disk at a time when the copy goes to disk as it is made: a few
// milliseconds of the disk's time, the longest another program's sync waits behind it.
constexpr size_t kDiskPiece = 4 * kPiece;

enum class Pace { AsFastAsItGoes, WrittenBackPieceByPiece };

bool stopped(const std::atomic<bool>* stop)
{
    if (stop && stop->load()) {
        errno = ECANCELED;
        return true;
    }
    return false;
}

// Writes the bytes copied since `*writtenBack` to disk and waits until they are there
// (data only: the caller's final sync makes the file whole). Only a matter of pace: a
// write that fails here fails that final sync too, which reports it.
void writeBack(int out, off_t* writtenBack)
{
    const off_t end = ::lseek(out, 0, SEEK_CUR);
    if (end <= *writtenBack)
        return;
    ::sync_file_range(out, *writtenBack, end - *writtenBack,
                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    *writtenBack = end;
}

bool copyContents(int in, int out, const std::atomic<bool>* stop, Pace pace)
{
    if (::ioctl(out, FICLONE, in) == 0)
        return true;
    const size_t kernelPiece = pace == Pace::WrittenBackPieceByPiece ? kDiskPiece : kKernelPiece;
    off_t writtenBack = 0;
    for (;;) {
        if (stopped(stop))
            return false;
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kernelPiece, 0);
        if (n == 0)
            return true;
        if (n > 0 && pace == Pace::WrittenBackPieceByPiece)
            writeBack(out, &writtenBack);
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
            if (w < 0 && errno != EINTR)
                return false;
            done += std::max<ssize_t>(w, 0);
        }
        if (pace == Pace::WrittenBackPieceByPiece && ::lseek(out, 0, SEEK_CUR) - writtenBack >= off_t(kDiskPiece))
            writeBack(out, &writtenBack);
    }
}

} // namespace

bool CopyFileContents(int in, int out, const std::atomic<bool>* stop)
{
    return copyContents(in, out, stop, Pace::AsFastAsItGoes);
}

bool CopyFileContentsToDisk(int in, int out, const std::atomic<bool>* stop)
{
    // A copy stopped at its end does not wait for the disk either.
    return copyContents(in, out, stop, Pace::WrittenBackPieceByPiece) && !stopped(stop) && ::fdatasync(out) == 0;
}

} // namespace tarn::files
