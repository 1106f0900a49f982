/*
 * Decides, from the running account's effective ids and the machine root's handle, whether the
 * account may change the machine's part, and where its own part lives if not. MayChangeMachine()
 * is asked anew by almost every other function here. AccountRoot() either answers the machine root
 * or opens the account's default root by the trusted walk, and refuses that root unless it is a
 * private folder of the account that is not the machine root again. The common-data functions map
 * a drive C: path into that own root, and the owner and records checks look at the root's registry
 * without following a link.
 */
#include "platform/paths/account_part.h"

#include "platform/files/file_handle.h"
#include "platform/files/new_folder.h"
#include "platform/paths/machine_root_access.h"
#include "platform/paths/paths.h"
#include "platform/paths/trusted_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::paths {

namespace {

const char* const kRegistryFile = "registry.db";

QString nameOfAccount(uid_t uid)
{
    const passwd* entry = ::getpwuid(uid);
    // An account with no entry in the password database is named by its number, so the answer is
    // never empty.
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

bool sameFolder(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The account's own copy of a file of drive C: (a Windows path), for an account that may
// not change the machine; empty for every other account and path.
QString ownCopyOf(const QString& windowsPath)
{
    const QString machine = toNative(windowsPath);
    const QString driveC = driveRoot(u'c') + QLatin1Char('/');
    if (machine.isEmpty() || !machine.startsWith(driveC) || MayChangeMachine())
        return {};
    const QString own = AccountRoot();
    // Example: a machine path <machine root>/drive_c/ProgramData/x becomes <own
    // root>/drive_c/ProgramData/x. It is empty when the account has no root of its own.
    return own.isEmpty() ? QString() : own + QStringLiteral("/drive_c/") + machine.mid(driveC.size());
}

} // namespace

QString CommonDataFileToWrite(const QString& windowsPath)
{
    if (MayChangeMachine())
        return toNative(windowsPath);
    const QString own = ownCopyOf(windowsPath);
    if (!own.isEmpty())
        files::MakeFoldersOnPath(QFileInfo(own).path(), files::SharedFolderMode());
    return own;
}

QString CommonDataFileToRead(const QString& windowsPath)
{
    const QString own = ownCopyOf(windowsPath);
    return !own.isEmpty() && QFileInfo::exists(own) ? own : toNative(windowsPath);
}

bool MayChangeMachine()
{
    const files::FileHandle root = OpenMachineRoot();
    if (!root)
        return true; // nothing to keep apart: what the caller does next fails with its own reason
    if (::faccessat(root.get(), kRegistryFile, W_OK, AT_EACCESS) == 0)
        return true;
    // The registry's write access decides while the registry exists. The root folder is asked only
    // when the registry is missing (ENOENT), so any other failure, such as EACCES, refuses.
    if (errno != ENOENT)
        return false;
    return ::faccessat(root.get(), ".", W_OK, AT_EACCESS) == 0;
}

QString AccountRoot(QString* why)
{
    QString unused;
    if (!why)
        why = &unused;
    const QString machine = machineRoot();
    if (MayChangeMachine())
        return machine;
    const QString own = DefaultMachineRoot();
    // Held to the machine root's own rule: made, when missing, and opened only through
    // folders no other account can change (trusted_folder.h).
    QString reason;
    const files::FileHandle ownFolder = OpenTrustedFolder(own, files::MissingFolders::Make, &reason, 0700);
    struct stat found {};
    if (!ownFolder || ::fstat(ownFolder.get(), &found) != 0) {
        *why = QStringLiteral("the folder %1 for this account's own settings and files cannot be used: %2")
                   .arg(own, ownFolder ? files::SystemErrorText(errno) : reason);
        return {};
    }
    const files::FileHandle machineFolder = OpenMachineRoot();
    struct stat machineStatus {};
    // Compared both by path and by device and inode, so an own root that reaches the machine root
    // under another name is still caught.
    const bool sameAsMachine = own == machine
        || (machineFolder && ::fstat(machineFolder.get(), &machineStatus) == 0 && sameFolder(found, machineStatus));
    if (sameAsMachine) {
        *why = QStringLiteral("this account may not change the machine root %1, which is also where it would keep its "
                              "own settings and files")
                   .arg(machine);
        return {};
    }
    // Write bits for group or others (022), another owner, or a non-folder each refuse the place.
    if (!S_ISDIR(found.st_mode) || found.st_uid != ::geteuid() || (found.st_mode & 022) != 0) {
        *why = QStringLiteral("%1 is no folder of this account's own that only it may change, so it cannot keep its "
                              "settings and files there")
                   .arg(own);
        return {};
    }
    return own;
}

QString MachineOwnerName()
{
    const files::FileHandle root = OpenMachineRoot();
    struct stat found {};
    // The registry's owner, not following a link. Before there is a registry, the root folder's
    // owner.
    if (root && (::fstatat(root.get(), kRegistryFile, &found, AT_SYMLINK_NOFOLLOW) == 0 || ::fstat(root.get(), &found) == 0))
        return nameOfAccount(found.st_uid);
    return {};
}

bool MachineRecordsAreOwn()
{
    const files::FileHandle root = OpenMachineRoot();
    if (!root)
        return false;
    const auto ours = [](const struct stat& st) {
        return (st.st_uid == ::geteuid() || st.st_uid == 0) && (st.st_mode & 022) == 0;
    };
    struct stat folder {};
    struct stat registry {};
    if (::fstat(root.get(), &folder) != 0 || !ours(folder))
        return false;
    if (::fstatat(root.get(), kRegistryFile, &registry, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    return S_ISREG(registry.st_mode) && ours(registry);
}

QString AccountName()
{
    return nameOfAccount(::geteuid());
}

} // namespace tarn::paths
