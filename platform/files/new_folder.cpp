#include "platform/files/new_folder.h"

#include "platform/files/file_handle.h"
#include "platform/files/new_file_mode.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <utility>

namespace tarn::files {

namespace {

// The attributes the system keeps a folder's access lists in. Removing them is what
// `setfacl -b` does, and needs no library of its own.
constexpr const char* kAccessLists[] = {"system.posix_acl_default", "system.posix_acl_access"};

bool dropAccessLists(int folderFd)
{
    for (const char* list : kAccessLists) {
        // None there, or a file system without access lists: nothing to drop.
        if (::fremovexattr(folderFd, list) != 0 && errno != ENODATA && errno != ENOTSUP && errno != EOPNOTSUPP)
            return false;
    }
    return true;
}

} // namespace

mode_t SharedFolderMode()
{
    return (ProcessUmask() & (S_IROTH | S_IXOTH)) != 0 ? 0700 : 0755;
}

FileHandle MakeHeldFolderAt(int parentFd, const char* name, mode_t mode)
{
    // Asked with the mode itself: the umask and a default access list may only narrow
    // it, so that no other account may write the folder even before its mode is set.
    if (::mkdirat(parentFd, name, mode) != 0)
        return {};
    FileHandle made(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!made || ::fstat(made.get(), &status) != 0)
        return {};
    // Whoever may write the folder above may have put a folder of their own at the name
    // meanwhile: that one is theirs, and stays as it is.
    if (status.st_uid != ::geteuid()) {
        errno = EEXIST;
        return {};
    }
    if (dropAccessLists(made.get()) && ::fchmod(made.get(), mode) == 0)
        return made;
    const int error = errno;
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
    errno = error;
    return {};
}

int MakeFolderAt(int parentFd, const char* name, mode_t mode)
{
    return MakeHeldFolderAt(parentFd, name, mode) ? 0 : -1;
}

bool MakeFoldersOnPath(const QString& absolutePath, mode_t mode)
{
    const QByteArray path = QFile::encodeName(absolutePath);
    if (!path.startsWith('/')) {
        errno = EINVAL;
        return false;
    }
    FileHandle at(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const QByteArray& name : path.split('/')) {
        if (!at)
            return false;
        if (name.isEmpty() || name == ".")
            continue;
        FileHandle next(::openat(at.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!next && errno == ENOENT) {
            next = MakeHeldFolderAt(at.get(), name.constData(), mode);
            if (!next && errno != EEXIST)
                return false;
            if (!next)
                next = FileHandle(::openat(at.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        }
        at = std::move(next);
    }
    return static_cast<bool>(at);
}

} // namespace tarn::files
