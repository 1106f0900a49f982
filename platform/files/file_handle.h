// A file descriptor that closes itself.
#pragma once

#include <unistd.h>

namespace tarn::files {

// Sole owner of one descriptor. Moves hand it over and leave the source at -1, copies are refused,
// and destruction or reset() closes any non-negative value.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
    // The held descriptor is closed before the other's is taken; a self-move does nothing.
    FileHandle& operator=(FileHandle&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { reset(); }

    int get() const { return fd_; }
    // Any negative value, such as a failed open's -1, tests false.
    explicit operator bool() const { return fd_ >= 0; }
    // The caller then owns the descriptor and must close it.
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

} // namespace tarn::files
