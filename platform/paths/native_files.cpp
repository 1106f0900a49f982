/*
 * Carries out file operations on native paths, each sending its path through PlaceOf(). A path
 * below the machine root is reached from the root's held handle one name at a time. A path outside
 * the root is opened by path, or, for what root starts or loads, by the trusted walk from "/".
 * Each operation then acts on the folder's handle and the last name with the *at() calls, so the
 * name is judged where it is acted on. After a change below the root, tellRun() tells this
 * thread's run what was added, removed, moved away or emptied. Failures put the path, a colon and
 * the reason into why.
 */
#include "platform/paths/native_files.h"

#include "platform/files/existing_below.h"
#include "platform/files/file_copy.h"
#include "platform/files/new_folder.h"
#include "platform/files/whole_file_in_folder.h"
#include "platform/paths/machine_root_access.h"
#include "platform/paths/paths.h"
#include "platform/paths/trusted_folder.h"
#include "platform/paths/run_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tarn::paths {

namespace {

// Never follows a link at the last name, and is closed across exec.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Always answers false, so a caller can return failWith(...) directly. When why is null, nothing
// is written.
bool failWith(QString* why, const QString& native, const QString& reason)
{
    if (why)
        *why = native + QStringLiteral(": ") + reason;
    return false;
}

// Example: "a/../b" with working folder /w becomes /w/b. The ".." is resolved as text, not by
// looking at the disk.
QString cleanNative(const QString& native)
{
    // The working folder is asked for only when it is needed: a run asks for each file.
    return QDir::cleanPath(QDir::isAbsolutePath(native) ? native : QDir::current().absoluteFilePath(native));
}

bool isBelowRoot(const QString& clean)
{
    return !PathBelowMachineRoot(clean).isEmpty();
}

// The root is not "below" itself, since PathBelowMachineRoot() answers empty for it, so callers
// ask both.
bool isRoot(const QString& clean)
{
    return clean == machineRoot();
}

// Why a name below the root may not be removed or renamed: another account's link.
QString foreignLinkAt(bool belowRoot, int folder, const QByteArray& name)
{
    // Outside the root no name is judged a foreign link; the check is made only below it.
    return belowRoot ? files::WhyNameIsForeignLink(folder, name) : QString();
}

// Empties the open folder, deepest first, never following a link; the first failure
// is kept in `why`. Without `recurse` only its files and links go.
bool emptyFolder(int folder, const QString& shown, QString* why, bool recurse = true)
{
    // If the folder cannot be listed, the call ends before anything is removed.
    int failure = 0;
    const QList<QByteArray> names = files::NamesIn(folder, &failure);
    if (failure != 0)
        return failWith(why, shown, files::SystemErrorText(failure));
    bool emptied = true;
    for (const QByteArray& name : names) {
        const QString path = shown + QLatin1Char('/') + QFile::decodeName(name);
        struct stat status {};
        // An entry that is gone since the listing is skipped and is not counted as a failure.
        if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Without recurse, subfolders stay and do not make the call answer false.
        if (S_ISDIR(status.st_mode) && !recurse)
            continue;
        if (S_ISDIR(status.st_mode)) {
            const files::FileHandle inner(::openat(folder, name.constData(), kFolderFlags));
            // A subfolder that cannot be opened or emptied is left in place while the other
            // entries go on. An open failure is written here, and an emptying failure was already
            // written by the inner call.
            if (!inner || !emptyFolder(inner.get(), path, why)) {
                if (!inner)
                    failWith(why, path, files::SystemErrorText(errno));
                emptied = false;
                continue;
            }
        }
        // A subfolder is removed with AT_REMOVEDIR only after it is emptied. A name that is
        // already gone counts as removed.
        if (::unlinkat(folder, name.constData(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT) {
            failWith(why, path, files::SystemErrorText(errno));
            emptied = false;
        }
    }
    // True only when every entry that was looked at went, skipped subfolders aside.
    return emptied;
}

// The folder of a path outside the machine root and its last name, for a file root is
// about to start or load: the folder reached by the walk from "/" that the root itself
// gets (trusted_folder.h), so that another account's link or folder on the way is
// refused rather than followed. Opened by path, the folder would be wherever that
// account's link leads at that moment, and the check of the file on its handle would
// then judge a place the account chose.
std::optional<files::PlaceBelow> trustedPlaceOf(const QString& clean, QString* why)
{
    const qsizetype cut = clean.lastIndexOf(QLatin1Char('/'));
    const QByteArray name = QFile::encodeName(clean.mid(cut + 1));
    // After cleaning, only "/" itself has no last name.
    if (name.isEmpty()) {
        failWith(why, clean, QStringLiteral("it names no file in a folder"));
        return std::nullopt;
    }
    QString reason;
    // cut is 0 for a file directly in "/", whose folder is then "/". Missing folders are refused
    // and never made.
    files::FileHandle folder = OpenTrustedFolder(cut == 0 ? QStringLiteral("/") : clean.left(cut),
                                                 files::MissingFolders::Refuse, &reason, 0755, TrustedFor::RootsStart);
    if (!folder) {
        // The reason names the folder or link that failed, as the check of the file does.
        if (why)
            *why = reason;
        return std::nullopt;
    }
    return files::PlaceBelow{std::move(folder), name};
}

// Tells the run of this thread what became of a name below the root, so that the
// folders it holds and the names it listed stay current.
void tellRun(const QString& clean, void (RunFolders::*what)(const QString&))
{
    if (RunFolders* run = RunFolders::Current())
        if (const QString below = PathBelowMachineRoot(clean); !below.isEmpty())
            (run->*what)(below);
}

// Example form ".tarn1f3a…tmp" is a hidden name made from 64 random bits. Creating it with O_EXCL
// still refuses one that happens to exist.
QByteArray freshName()
{
    return ".tarn" + QByteArray::number(QRandomGenerator::system()->generate64(), 16) + ".tmp";
}

} // namespace

std::optional<files::PlaceBelow> PlaceOf(const QString& native, files::MissingFolders missing, QString* why,
                                         QStringList* made)
{
    const QString clean = cleanNative(native);
    if (isBelowRoot(clean)) {
        // Below the root the walk starts from the held handle. made receives the native paths of
        // the folders it created.
        std::optional<files::PlaceBelow> place = ReachInMachineRoot(clean, missing, why, made);
        // A folder missing on the way is said as the system says it for the whole path;
        // a refusal keeps the path and the name that caused it.
        if (!place && why)
            if (const QString gone = files::SystemErrorText(ENOENT); why->endsWith(QStringLiteral(": ") + gone))
                *why = gone;
        return place;
    }
    // Outside the root the folder is opened by its path, and only the last name is kept apart.
    const qsizetype cut = clean.lastIndexOf(QLatin1Char('/'));
    const QString folder = cut == 0 ? QStringLiteral("/") : clean.left(cut);
    const QByteArray name = QFile::encodeName(clean.mid(cut + 1));
    // The root has a last name, but here it does not count as a file in a folder.
    if (name.isEmpty() || isRoot(clean)) {
        failWith(why, native, QStringLiteral("it names no file in a folder"));
        return std::nullopt;
    }
    // The result is not checked here; a failure shows when the folder is opened on the next line.
    if (missing == files::MissingFolders::Make)
        files::MakeFoldersOnPath(folder, files::SharedFolderMode());
    // Without O_NOFOLLOW, so links anywhere on a path outside the root are followed.
    files::FileHandle handle(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!handle) {
        // As the system says it for the whole path, which the caller names.
        if (why)
            *why = files::SystemErrorText(errno);
        return std::nullopt;
    }
    return files::PlaceBelow{std::move(handle), name};
}

files::FileHandle OpenFolderAt(const QString& native, files::MissingFolders missing, QString* why, QStringList* made)
{
    const QString clean = cleanNative(native);
    // The root is answered as a copy of the held handle, not walked to.
    if (isRoot(clean))
        return OpenMachineRoot(why);
    if (isBelowRoot(clean))
        return OpenFolderInMachineRoot(clean, missing, why, made);
    // The last name by the rule of the root's folders too: a link there is followed only
    // when the running account made it.
    if (clean == QLatin1String("/"))
        return files::FileHandle(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::optional<files::PlaceBelow> place = PlaceOf(clean, missing, why, made);
    if (!place)
        return {};
    QString reason;
    files::FileHandle folder = files::OpenFolderBelow(place->folder.get(), QFile::decodeName(place->name), missing, &reason);
    if (!folder)
        failWith(why, native, reason.section(QStringLiteral(": "), 1));
    return folder;
}

std::optional<struct stat> EntryAt(const QString& native)
{
    const std::optional<files::PlaceBelow> place = PlaceOf(native, files::MissingFolders::Refuse, nullptr);
    struct stat status {};
    // Missing folders are refused and the last name is not followed, so a link is described rather
    // than its target.
    if (!place || ::fstatat(place->folder.get(), place->name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return status;
}

bool WriteWholeFileAt(const QString& native, const QByteArray& bytes, QString* why, files::FileAccess access,
                      files::MissingFolders missing)
{
    const std::optional<files::PlaceBelow> place = PlaceOf(native, missing, why);
    if (!place)
        return false;
    if (!files::WriteWholeFileInFolder(place->folder.get(), place->name, bytes, why, access))
        return false;
    // The run learns of the name only after the whole file has been written.
    tellRun(cleanNative(native), &RunFolders::added);
    return true;
}

std::optional<QByteArray> ReadWholeFileAt(const QString& native, qint64 sizeLimit, QString* why, bool* missing)
{
    // Cleared first, so a caller sees false on every outcome except a missing name.
    if (missing)
        *missing = false;
    const std::optional<files::PlaceBelow> place = PlaceOf(native, files::MissingFolders::Refuse, why);
    if (!place) {
        if (missing)
            *missing = why && why->endsWith(files::SystemErrorText(ENOENT));
        return std::nullopt;
    }
    return files::ReadWholeFileInFolder(place->folder.get(), place->name, sizeLimit, why, missing);
}

QString ReasonAfterPath(const QString& native, const QString& why)
{
    const QString named = native + QStringLiteral(": ");
    // Example: for native /a/b and why "/a/b: denied" this answers "denied". A reason that names
    // another path is answered whole.
    return why.startsWith(named) ? why.mid(named.size()) : why;
}

files::FileHandle OpenRegularFileAt(const QString& native, QString* why, bool* missing)
{
    if (missing)
        *missing = false;
    const QString clean = cleanNative(native);
    QString unreached;
    // The reason is collected even when why is null, because missing is judged from it.
    const std::optional<files::PlaceBelow> place = PlaceOf(clean, files::MissingFolders::Refuse, &unreached);
    if (!place) {
        if (missing)
            *missing = unreached.endsWith(files::SystemErrorText(ENOENT));
        if (why)
            *why = unreached;
        return {};
    }
    constexpr int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
    QString reason;
    // Below the root the file is opened through files::OpenInFolder, which gives its own reason.
    // Outside the root a plain openat is used. O_NONBLOCK keeps a FIFO open from waiting for a
    // writer, and O_NOCTTY keeps a terminal from becoming the controlling one.
    files::FileHandle file = isBelowRoot(clean)
        ? files::OpenInFolder(place->folder.get(), place->name, flags, 0, &reason)
        : files::FileHandle(::openat(place->folder.get(), place->name.constData(), flags | O_CLOEXEC));
    if (!file) {
        // Saved before fstatat can change errno.
        const int error = errno;
        struct stat standing {};
        if (missing)
            *missing = ::fstatat(place->folder.get(), place->name.constData(), &standing, AT_SYMLINK_NOFOLLOW) != 0
                && errno == ENOENT;
        failWith(why, native, reason.isEmpty() ? files::SystemErrorText(error) : reason);
        return {};
    }
    struct stat status {};
    // Judged on the opened handle, so a folder, device or FIFO at the name is refused even after
    // the open succeeded.
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        failWith(why, native, files::NotARegularFileText());
        return {};
    }
    return file;
}

std::optional<files::PlaceBelow> PlaceToRun(const QString& native, QString* why)
{
    const QString clean = cleanNative(native);
    // Below the root it uses the usual walk. Outside it uses the trusted walk from "/", refusing
    // another account's link or folder on the way.
    return isBelowRoot(clean) ? PlaceOf(clean, files::MissingFolders::Refuse, why) : trustedPlaceOf(clean, why);
}

files::FileHandle OpenFolderToRunFrom(const QString& native, QString* why)
{
    const QString clean = cleanNative(native);
    if (isRoot(clean) || isBelowRoot(clean))
        return OpenFolderAt(clean, files::MissingFolders::Refuse, why);
    // Outside the root a missing folder is refused and never made; below it, the same refusal
    // applies through OpenFolderAt.
    return OpenTrustedFolder(clean, files::MissingFolders::Refuse, why, 0755, TrustedFor::RootsStart);
}

bool IsFileAt(const QString& native)
{
    // Only a regular file counts; the handle is closed as soon as it is judged.
    return static_cast<bool>(OpenRegularFileAt(native, nullptr));
}

bool IsFolderAt(const QString& native)
{
    return static_cast<bool>(OpenFolderAt(native, files::MissingFolders::Refuse, nullptr));
}

bool RemoveFileAt(const QString& native, QString* why)
{
    const QString clean = cleanNative(native);
    const std::optional<files::PlaceBelow> place = PlaceOf(clean, files::MissingFolders::Refuse, why);
    if (!place)
        return false;
    struct stat status {};
    if (::fstatat(place->folder.get(), place->name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || failWith(why, native, files::SystemErrorText(errno));
    // Folders are left to RemoveEmptyFolderAt and RemoveTreeAt.
    if (S_ISDIR(status.st_mode))
        return failWith(why, native, QStringLiteral("it is a folder"));
    // Checked before the unlink so that another account's link below the root is never removed.
    if (const QString foreign = foreignLinkAt(isBelowRoot(clean), place->folder.get(), place->name); !foreign.isEmpty())
        return failWith(why, native, foreign);
    if (::unlinkat(place->folder.get(), place->name.constData(), 0) != 0 && errno != ENOENT)
        return failWith(why, native, files::SystemErrorText(errno));
    tellRun(clean, &RunFolders::removed);
    return true;
}

bool RemoveEmptyFolderAt(const QString& native, QString* why)
{
    const std::optional<files::PlaceBelow> place = PlaceOf(native, files::MissingFolders::Refuse, why);
    if (!place)
        return false;
    struct stat status {};
    if (::fstatat(place->folder.get(), place->name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || failWith(why, native, files::SystemErrorText(errno));
    // The foreign-link check comes before the folder check, so another account's link is refused
    // with that reason rather than as "no folder".
    if (const QString foreign = foreignLinkAt(isBelowRoot(cleanNative(native)), place->folder.get(), place->name);
        !foreign.isEmpty())
        return failWith(why, native, foreign);
    if (!S_ISDIR(status.st_mode))
        return failWith(why, native, QStringLiteral("it is no folder"));
    // Fails while the folder still holds anything.
    if (::unlinkat(place->folder.get(), place->name.constData(), AT_REMOVEDIR) != 0)
        return failWith(why, native, files::SystemErrorText(errno));
    tellRun(cleanNative(native), &RunFolders::removed);
    return true;
}

bool RemoveTreeAt(const QString& native, QString* why)
{
    const QString clean = cleanNative(native);
    const std::optional<files::PlaceBelow> place = PlaceOf(clean, files::MissingFolders::Refuse, why);
    if (!place)
        return false;
    const int at = place->folder.get();
    struct stat status {};
    if (::fstatat(at, place->name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || failWith(why, native, files::SystemErrorText(errno));
    // A name that is not a folder is handed to RemoveFileAt with the same clean path.
    if (!S_ISDIR(status.st_mode))
        return RemoveFileAt(clean, why);
    const files::FileHandle folder(::openat(at, place->name.constData(), kFolderFlags));
    if (!folder)
        return failWith(why, native, files::SystemErrorText(errno));
    const bool emptied = emptyFolder(folder.get(), clean, why);
    // The run is told before the folder itself goes: "moved away" when all its contents went,
    // "emptied" when some remain.
    tellRun(clean, emptied ? &RunFolders::movedAway : &RunFolders::emptied);
    if (!emptied)
        return false;
    return ::unlinkat(at, place->name.constData(), AT_REMOVEDIR) == 0
        || failWith(why, native, files::SystemErrorText(errno));
}

bool EmptyFolderAt(const QString& native, bool recurse, QString* why)
{
    const files::FileHandle folder = OpenFolderAt(native, files::MissingFolders::Refuse, why);
    if (!folder)
        return false;
    // The run is told even when some entries stayed.
    const bool emptied = emptyFolder(folder.get(), cleanNative(native), why, recurse);
    tellRun(cleanNative(native), &RunFolders::emptied);
    return emptied;
}

bool RenameInFolderAt(const QString& from, const QByteArray& to, QString* why)
{
    const QString clean = cleanNative(from);
    const std::optional<files::PlaceBelow> place = PlaceOf(clean, files::MissingFolders::Refuse, why);
    if (!place)
        return false;
    const int folder = place->folder.get();
    if (const QString foreign = foreignLinkAt(isBelowRoot(clean), folder, place->name); !foreign.isEmpty())
        return failWith(why, from, foreign);
    // RENAME_NOREPLACE refuses a target name that already stands instead of replacing it.
    if (::renameat2(folder, place->name.constData(), folder, to.constData(), RENAME_NOREPLACE) != 0)
        return failWith(why, from,
                        QStringLiteral("cannot take the name %1: %2").arg(QFile::decodeName(to), files::SystemErrorText(errno)));
    // The old name leaves and the new one is added in the same folder.
    tellRun(clean, &RunFolders::movedAway);
    tellRun(QFileInfo(clean).path() + QLatin1Char('/') + QFile::decodeName(to), &RunFolders::added);
    return true;
}

bool CopyFileAt(const QString& source, const QString& target, QString* why, files::FileAccess access)
{
    const files::FileHandle in = OpenRegularFileAt(source, why);
    if (!in)
        return false;
    struct stat sourceStatus {};
    if (::fstat(in.get(), &sourceStatus) != 0)
        return failWith(why, source, files::SystemErrorText(errno));
    // The source is opened and checked first, and the target's missing folders are made only after
    // that.
    const std::optional<files::PlaceBelow> place = PlaceOf(target, files::MissingFolders::Make, why);
    if (!place)
        return false;
    QString reason;
    const std::optional<files::PlaceBelow> final = files::FinalPlaceInFolder(place->folder.get(), place->name, &reason);
    if (!final)
        return failWith(why, target, reason);
    const int folder = final->folder.get();
    struct stat standing {};
    // A target that stands and is not a regular file is refused; a missing target is fine.
    if (::fstatat(folder, final->name.constData(), &standing, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(standing.st_mode))
        return failWith(why, target, files::NotARegularFileText());
    const QByteArray fresh = freshName();
    // Created with mode 0600 under a fresh name with O_EXCL, so no existing file is opened or
    // overwritten before the rename.
    const files::FileHandle out(::openat(folder, fresh.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out)
        return failWith(why, target, files::SystemErrorText(errno));
    // OwnerOnly gives 0600. Otherwise the source's permission bits are kept without setuid, setgid
    // or sticky bits; for example, a 04755 source gives 0755.
    const mode_t mode = access == files::FileAccess::OwnerOnly ? 0600 : (sourceStatus.st_mode & 0777);
    const bool copied = files::CopyFileContents(in.get(), out.get()) && ::fchmod(out.get(), mode) == 0
        && (::fsync(out.get()) == 0 || errno == EINVAL)
        && ::renameat(folder, fresh.constData(), folder, final->name.constData()) == 0;
    if (copied) {
        tellRun(cleanNative(target), &RunFolders::added);
        return true;
    }
    // Saved before unlinkat removes the partial copy, so the reason names the step that failed.
    const int error = errno;
    ::unlinkat(folder, fresh.constData(), 0);
    return failWith(why, target, files::SystemErrorText(error));
}

} // namespace tarn::paths
