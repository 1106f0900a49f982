/*
 * Opens the machine root and adds read and search rights for group and others to it, to the
 * registry database files beside it, and to each folder on the way from the root to every
 * installed file below it. Every open goes through a parent handle with O_NOFOLLOW, and each
 * folder is changed at most once, tracked by its path below the root.
 */
#include "platform/installer/all_users_access.h"

#include "platform/files/below_folder.h"
#include "platform/files/file_handle.h"
#include "platform/paths/machine_root_access.h"
#include "platform/paths/paths.h"

#include <QFile>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::installer {

namespace {

// Adds `bits` to the mode of what `fd` holds when this account owns it and it is of the
// kind wanted; false (with the reason) when the mode could not be changed.
bool addModeBits(int fd, mode_t bits, bool folder, const QString& path, QStringList* problems)
{
    struct stat st {};
    // A failed fstat, another account's entry or the wrong kind counts as nothing to do; only a
    // failed fchmod is reported.
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)))
        return true;
    if ((st.st_mode & bits) == bits)
        return true;
    // The existing bits, special bits included, are kept and the missing ones added: a 0700 folder
    // with the pass bits becomes 0755.
    if (::fchmod(fd, (st.st_mode & 07777) | bits) == 0)
        return true;
    problems->append(QStringLiteral("%1: %2").arg(path, files::SystemErrorText(errno)));
    return false;
}

files::FileHandle openFolderAt(int at, const QByteArray& name)
{
    return files::FileHandle(::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

} // namespace

QStringList OpenToEveryAccount(const QStringList& installedFiles)
{
    QStringList problems;
    const files::FileHandle root = paths::OpenMachineRoot();
    if (!root)
        return {QStringLiteral("%1: %2").arg(paths::machineRoot(), files::SystemErrorText(errno))};
    constexpr mode_t kPass = S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH;
    constexpr mode_t kRead = S_IRGRP | S_IROTH;
    addModeBits(root.get(), kPass, true, paths::machineRoot(), &problems);
    for (const char* name : {"registry.db", "registry.db-wal", "registry.db-shm"}) {
        // O_NONBLOCK keeps a pipe at the name from blocking the open; a file that is not there is
        // skipped without a report.
        const files::FileHandle file(::openat(root.get(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (file)
            addModeBits(file.get(), kRead, false, paths::machineRoot() + QLatin1Char('/') + QLatin1String(name),
                        &problems);
    }
    QSet<QString> opened; // folders already seen, below the root
    for (const QString& native : installedFiles) {
        const QString below = paths::PathBelowMachineRoot(native);
        if (below.isEmpty())
            continue;
        const QStringList parts = below.split(QLatin1Char('/'));
        // A fresh handle on the root itself, so each step of the walk can replace `at` with the
        // next folder.
        files::FileHandle at = openFolderAt(root.get(), QByteArrayLiteral("."));
        QString path;
        // The last part is the file and is not opened: "a/b/f.dll" visits the folders "a" and
        // "a/b".
        for (qsizetype i = 0; at && i + 1 < parts.size(); ++i) {
            path += (path.isEmpty() ? QString() : QStringLiteral("/")) + parts[i];
            // A link or a missing folder fails the open and ends the walk for this file without a
            // report.
            at = openFolderAt(at.get(), QFile::encodeName(parts[i]));
            if (at && !opened.contains(path)) {
                opened.insert(path);
                addModeBits(at.get(), kPass, true, paths::machineRoot() + QLatin1Char('/') + path, &problems);
            }
        }
    }
    return problems;
}

} // namespace tarn::installer
