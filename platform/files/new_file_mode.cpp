#include "platform/files/new_file_mode.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::files {

namespace {

// The umask of the run that this thread works in (ModesForAllUsers), read once for it.
thread_local const mode_t* runUmask = nullptr;

} // namespace

// Setting and restoring the umask would change it for every thread meanwhile.
mode_t ProcessUmask()
{
    if (runUmask)
        return *runUmask;
    // Read with plain calls: a run places thousands of files, each asking.
    char status[8192];
    ssize_t size = -1;
    if (const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC); fd >= 0) {
        size = ::read(fd, status, sizeof status - 1);
        ::close(fd);
    }
    if (size > 0) {
        status[size] = '\0';
        if (const char* line = std::strstr(status, "\nUmask:")) {
            char* end = nullptr;
            const unsigned long mask = std::strtoul(line + 7, &end, 8);
            if (end != line + 7)
                return mode_t(mask & 0777);
        }
    }
    // A system without the line: read by setting it, to the strictest value meanwhile,
    // so a file another thread makes in that moment is only more private.
    const mode_t mask = ::umask(0077);
    ::umask(mask);
    return mask;
}

mode_t NewFileMode(bool program)
{
    return NewFileMode(program, ProcessUmask());
}

mode_t NewFileMode(bool program, mode_t umask)
{
    return (program ? 0777 : 0666) & ~umask;
}

ModesForAllUsers::ModesForAllUsers(bool forAllUsers) : set_(forAllUsers)
{
    if (set_)
        before_ = ::umask(022);
    umask_ = set_ ? mode_t(022) : ProcessUmask();
    outer_ = runUmask;
    runUmask = &umask_;
}

ModesForAllUsers::~ModesForAllUsers()
{
    runUmask = outer_;
    if (set_)
        ::umask(before_);
}

} // namespace tarn::files
