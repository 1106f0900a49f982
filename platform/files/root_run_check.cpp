#include "platform/files/root_run_check.h"

#include "platform/files/below_folder.h"
#include "platform/files/file_handle.h"
#include "platform/files/folder_trust.h"
#include "platform/files/held_name.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace tarn::files {

QString RootStartRefusal(const QString& path, const QString& reason)
{
    return path + QStringLiteral(": ") + reason
        + QStringLiteral(": a run as root starts or loads nothing that another account could have changed");
}

QString NotRootsText(uid_t owner)
{
    return QStringLiteral("it belongs to ") + AccountText(owner) + QStringLiteral(", not to root");
}

QString WrittenBesidesRootText(int fd, const struct stat& status)
{
    return QStringLiteral("besides its owner root, it may be written by ") + WhoElseMayWrite(fd, status);
}

namespace {

QString refusal(int fd, const QString& reason)
{
    return RootStartRefusal(WhereHeld(fd), reason);
}

// Why the entry is not root's alone; `rootsNameBelow` tells that the name on the way
// below this folder is root's, which a sticky folder keeps root's.
QString whyNotRootsAlone(int fd, const struct stat& status, bool rootsNameBelow)
{
    if (status.st_uid != 0)
        return refusal(fd, NotRootsText(status.st_uid));
    const bool othersMayChangeIt = S_ISDIR(status.st_mode) && rootsNameBelow ? OthersMayReplaceNamesIn(status)
                                                                              : OthersMayWrite(status);
    if (othersMayChangeIt)
        return refusal(fd, WrittenBesidesRootText(fd, status));
    return {};
}

// The folder held by `folderFd` and every folder above it up to "/": root's alone.
// `rootsNameBelow` tells that the name on the way below the folder is root's, which a
// sticky folder keeps root's.
QString whyFoldersNotRootsAlone(int folderFd, bool rootsNameBelow)
{
    FileHandle folder(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    if (!folder)
        return refusal(folderFd, SystemErrorText(errno));
    // Upwards through ".." from the handle, not down from "/" by names: the folders
    // checked are those that hold the file now, and once each is root's alone, no other
    // account can move it elsewhere.
    for (;;) {
        struct stat status {};
        if (::fstat(folder.get(), &status) != 0)
            return refusal(folder.get(), SystemErrorText(errno));
        if (const QString why = whyNotRootsAlone(folder.get(), status, rootsNameBelow); !why.isEmpty())
            return why;
        rootsNameBelow = true;
        FileHandle parent(::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!parent)
            return refusal(folder.get(), SystemErrorText(errno));
        struct stat above {};
        if (::fstat(parent.get(), &above) != 0)
            return refusal(parent.get(), SystemErrorText(errno));
        if (above.st_dev == status.st_dev && above.st_ino == status.st_ino)
            return {}; // "/": its own parent
        folder = std::move(parent);
    }
}

} // namespace

QString WhyRootMayNotRun(int folderFd, int fileFd)
{
    if (::geteuid() != 0)
        return {};
    struct stat status {};
    if (::fstat(fileFd, &status) != 0)
        return refusal(fileFd, SystemErrorText(errno));
    if (const QString why = whyNotRootsAlone(fileFd, status, false); !why.isEmpty())
        return why;
    return whyFoldersNotRootsAlone(folderFd, true);
}

QString WhyRootMayNotLoadFrom(int folderFd)
{
    if (::geteuid() != 0)
        return {};
    return whyFoldersNotRootsAlone(folderFd, false);
}

} // namespace tarn::files
