#include "platform/registry/held_folder_vfs.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::registry {

namespace {

// The name as given: it already names the file from a folder this process holds.
int fullPathnameAsGiven(sqlite3_vfs*, const char* path, int size, char* out)
{
    const size_t length = std::strlen(path);
    if (path[0] != '/' || length + 1 > static_cast<size_t>(size))
        return SQLITE_CANTOPEN;
    std::memcpy(out, path, length + 1);
    return SQLITE_OK;
}

// Every file the library opens is opened without waiting and kept only when it is a
// regular file (or a folder, which the library opens to sync it): whoever may write in
// the database's folder could put a pipe at the database's name, or at the name of a
// file the library keeps beside it, after the checks before the open, and an open of a
// pipe for reading waits for a writer that never comes. The type is checked on the very
// descriptor the library then uses.
int openWithoutWaiting(const char* path, int flags, int mode)
{
    const int fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY, mode);
    if (fd < 0)
        return fd;
    // The library seeds its randomness (names of temporary files, the log's salts) from
    // the system's random device, which it opens through the same call.
    const bool randomDevice = std::strcmp(path, "/dev/urandom") == 0;
    struct stat status {};
    if (::fstat(fd, &status) != 0
        || !(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode) || (randomDevice && S_ISCHR(status.st_mode)))) {
        ::close(fd);
        errno = ENXIO;
        return -1;
    }
    if (!(flags & O_NONBLOCK)) {
        const int now = ::fcntl(fd, F_GETFL);
        if (now == -1 || ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) == -1) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

sqlite3_vfs* registerHeldFolderVfs()
{
    // The system's own file system in all else: its locks, shared memory and syncs.
    static sqlite3_vfs vfs = *sqlite3_vfs_find(nullptr);
    vfs.zName = "tarn-held-folder";
    vfs.xFullPathname = fullPathnameAsGiven;
    // The system file system's calls are shared by every file system built on it: this
    // process opens no file through SQLite that the rule above would refuse wrongly.
    if (!vfs.xSetSystemCall
        || vfs.xSetSystemCall(&vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openWithoutWaiting)) != SQLITE_OK)
        return nullptr;
    sqlite3_vfs_register(&vfs, 0);
    return &vfs;
}

} // namespace

const char* HeldFolderVfsName()
{
    static const sqlite3_vfs* const vfs = registerHeldFolderVfs();
    // Without its own open the file system would wait on a pipe: none is offered, and
    // the library refuses the open as one of an unknown file system.
    return vfs ? vfs->zName : "tarn-held-folder";
}

QByteArray NameInHeldFolder(int folderFd, const QByteArray& name)
{
    return "/proc/self/fd/" + QByteArray::number(folderFd) + '/' + name;
}

} // namespace tarn::registry
