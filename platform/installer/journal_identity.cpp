/*
 * Turns a file's device and inode into the journal's "device:inode" field and back, checks that a
 * name still stands for that file, and moves a file only to a free name.
 */
#include "platform/installer/journal_identity.h"

#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::installer {

std::optional<FileIdentity> IdentityOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}

QString IdentityField(const FileIdentity& identity)
{
    return QStringLiteral("%1:%2").arg(identity.device).arg(identity.inode);
}

// "12:34" gives device 12 and inode 34; "12", "1:2:3" or "x:4" give none.
std::optional<FileIdentity> ParseIdentityField(const QString& field)
{
    const QStringList parts = field.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    bool deviceOk = false, inodeOk = false;
    const FileIdentity identity{parts[0].toULongLong(&deviceOk), parts[1].toULongLong(&inodeOk)};
    if (!deviceOk || !inodeOk)
        return std::nullopt;
    return identity;
}

bool NameIsFile(int folderFd, const QByteArray& name, const FileIdentity& identity)
{
    struct stat st {};
    // Not followed, so a link at the name fails the regular-file test even when it leads to the
    // file.
    return ::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
           && quint64(st.st_dev) == identity.device && quint64(st.st_ino) == identity.inode;
}

int RenameWithoutReplacing(int fromFolderFd, const QByteArray& from, int toFolderFd, const QByteArray& to)
{
    if (::renameat2(fromFolderFd, from.constData(), toFolderFd, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL is taken for a file system without RENAME_NOREPLACE; any other error is returned.
    if (errno != EINVAL)
        return errno;
    // linkat fails on a taken name rather than replacing it.
    if (::linkat(fromFolderFd, from.constData(), toFolderFd, to.constData(), 0) != 0)
        return errno;
    ::unlinkat(fromFolderFd, from.constData(), 0);
    return 0;
}

} // namespace tarn::installer
