/*
 * Carries out a script's reads, writes, folder opens and deletions by native path, choosing a
 * route per path: a path that InsideMachineRoot places below the machine root is reached through
 * the folder handle and last name that ReachInMachineRoot gives (missing folders refused), and any
 * other path goes to plain path-based system calls. ScriptFolder keeps one opened folder handle
 * with the last name it was opened for, so its later Holds, OpenForReading, Create, Rename and
 * Delete calls all act inside that same folder. Its insideRoot_ flag decides whether the
 * other-account link check applies to Rename and Delete. Failures go through failed(), which fills
 * `why` as "path: reason".
 */
#include "setup/fileutil/script_file_access.h"

#include "platform/files/below_folder.h"
#include "platform/files/existing_below.h"
#include "platform/files/whole_file.h"
#include "platform/files/whole_file_in_folder.h"
#include "platform/paths/machine_root_access.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::setup {

namespace {

using tarn::files::MissingFolders;

// Always returns false, so callers can write `return ok || failed(...)` or `return failed(...)` in
// one expression.
bool failed(QString* why, const QString& native, const QString& reason)
{
    if (why)
        *why = native + QStringLiteral(": ") + reason;
    return false;
}

} // namespace

// An empty answer from PathBelowMachineRoot is taken as a path outside the root.
bool InsideMachineRoot(const QString& native)
{
    return !tarn::paths::PathBelowMachineRoot(native).isEmpty();
}

tarn::files::FileHandle OpenScriptFolder(const QString& native, QString* why)
{
    // O_NOFOLLOW makes a link at the last name fail with ELOOP instead of opening its target; the
    // message below turns that case into words.
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    tarn::files::FileHandle folder;
    if (!InsideMachineRoot(native)) {
        folder = tarn::files::FileHandle(::open(QFile::encodeName(native).constData(), kFlags));
    } else if (std::optional<tarn::files::PlaceBelow> place =
                   tarn::paths::ReachInMachineRoot(native, MissingFolders::Refuse, why)) {
        // The foreign-link check comes first, so another account's link gets its own reason rather
        // than the ELOOP text.
        if (const QString foreign = tarn::files::WhyNameIsForeignLink(place->folder.get(), place->name); !foreign.isEmpty()) {
            failed(why, native, foreign);
            return {};
        }
        folder = tarn::files::FileHandle(::openat(place->folder.get(), place->name.constData(), kFlags));
    } else {
        // ReachInMachineRoot has already filled `why`.
        return {};
    }
    if (!folder)
        failed(why, native, errno == ELOOP ? QStringLiteral("it is a link, and a tree is emptied only from a real folder")
                                           : tarn::files::SystemErrorText(errno));
    return folder;
}

std::optional<QByteArray> ReadScriptFile(const QString& native, qint64 sizeLimit, QString* why, bool* missing)
{
    // Reset first, so every failure that does not prove absence, a failed reach included, leaves
    // it false.
    if (missing)
        *missing = false;
    QString reason;
    std::optional<QByteArray> bytes;
    if (!InsideMachineRoot(native)) {
        bytes = tarn::files::ReadWholeFile(native, sizeLimit, &reason);
        // Only lstat reporting ENOENT counts as missing: an unreadable file, or a dangling link
        // (lstat succeeds on the link), is not missing.
        struct stat status {};
        if (!bytes && missing)
            *missing = ::lstat(QFile::encodeName(native).constData(), &status) != 0 && errno == ENOENT;
    } else if (std::optional<tarn::files::PlaceBelow> place =
                   tarn::paths::ReachInMachineRoot(native, MissingFolders::Refuse, why)) {
        // Inside the root the folder-relative reader fills `missing` itself.
        bytes = tarn::files::ReadWholeFileInFolder(place->folder.get(), place->name, sizeLimit, &reason, missing);
    } else {
        return std::nullopt; // `why` names the path already
    }
    // The reader's bare reason gets the path put in front of it.
    if (!bytes)
        failed(why, native, reason);
    return bytes;
}

bool WriteScriptFile(const QString& native, const QByteArray& bytes, QString* why)
{
    QString reason;
    if (!InsideMachineRoot(native))
        return tarn::files::WriteWholeFile(native, bytes, &reason) || failed(why, native, reason);
    std::optional<tarn::files::PlaceBelow> place = tarn::paths::ReachInMachineRoot(native, MissingFolders::Refuse, why);
    if (!place)
        return false;
    return tarn::files::WriteWholeFileInFolder(place->folder.get(), place->name, bytes, &reason)
        || failed(why, native, reason);
}

bool DeleteScriptEntry(const QString& native, QString* why)
{
    // Inside the root the deletion goes through ScriptFolder, so its other-account link rule
    // applies; Holding splits off the last name that fileName() returns.
    if (InsideMachineRoot(native)) {
        const std::optional<ScriptFolder> folder = ScriptFolder::Holding(native, why);
        return folder && folder->Delete(folder->fileName(), why);
    }
    const QByteArray encoded = QFile::encodeName(native);
    struct stat status {};
    // lstat judges a link as itself; ENOENT counts as success, so deleting the same entry twice is
    // no failure.
    if (::lstat(encoded.constData(), &status) != 0)
        return errno == ENOENT || failed(why, native, tarn::files::SystemErrorText(errno));
    // rmdir removes only an empty folder; one with content fails with the system's reason.
    if ((S_ISDIR(status.st_mode) ? ::rmdir(encoded.constData()) : ::unlink(encoded.constData())) != 0)
        return failed(why, native, tarn::files::SystemErrorText(errno));
    return true;
}

std::optional<ScriptFolder> ScriptFolder::Holding(const QString& native, QString* why)
{
    QString path = native;
    // Trailing slashes go, so "/a/b/" names b in /a; the loop keeps one character, so "/" stays
    // "/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // Traced: "/a/b" gives cut 2, folder "/a", name "b"; "/b" gives cut 0 and folder "/"; "b" (cut
    // -1) and "/" (cut equals size minus one) are refused.
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    const QString folderPath = cut == 0 ? QStringLiteral("/") : path.left(cut);
    if (cut < 0 || cut == path.size() - 1) {
        failed(why, native, QStringLiteral("it names no file in a folder"));
        return std::nullopt;
    }
    if (InsideMachineRoot(path)) {
        std::optional<tarn::files::PlaceBelow> place = tarn::paths::ReachInMachineRoot(path, MissingFolders::Refuse, why);
        if (!place)
            return std::nullopt;
        // Handle and name come from ReachInMachineRoot; folderPath serves messages only.
        return ScriptFolder(std::move(place->folder), folderPath, place->name, true);
    }
    // No O_NOFOLLOW here: outside the root links in the folder path are followed as the system
    // finds them.
    tarn::files::FileHandle handle(
        ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!handle) {
        failed(why, folderPath, tarn::files::SystemErrorText(errno));
        return std::nullopt;
    }
    return ScriptFolder(std::move(handle), folderPath, QFile::encodeName(path.mid(cut + 1)), false);
}

ScriptFolder::ScriptFolder(tarn::files::FileHandle handle, QString path, QByteArray fileName, bool insideRoot)
    : handle_(std::move(handle)), path_(std::move(path)), fileName_(std::move(fileName)), insideRoot_(insideRoot)
{
}

QString ScriptFolder::pathOf(const QByteArray& name) const
{
    // Avoids a doubled slash when the folder is "/": "/" and "b" give "/b".
    return path_ + (path_.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + QFile::decodeName(name);
}

bool ScriptFolder::Holds(const QByteArray& name) const
{
    struct stat status {};
    // Not following links, a dangling link still counts as something standing at the name.
    return ::fstatat(handle_.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

QString ScriptFolder::WhyForeignLink(const QByteArray& name) const
{
    // Outside the root no name is foreign, so Rename and Delete skip that check there.
    return insideRoot_ ? tarn::files::WhyNameIsForeignLink(handle_.get(), name) : QString();
}

tarn::files::FileHandle ScriptFolder::OpenForReading(const QByteArray& name, QString* why) const
{
    // Without waiting: a pipe put at the name must not hold the run until a writer
    // comes; it is refused as no regular file.
    constexpr int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
    QString reason;
    tarn::files::FileHandle file;
    if (insideRoot_) {
        file = tarn::files::OpenInFolder(handle_.get(), name, flags, 0, &reason);
    } else {
        // A plain openat follows links; O_CLOEXEC is added because the shared flags lack it.
        file = tarn::files::FileHandle(::openat(handle_.get(), name.constData(), flags | O_CLOEXEC));
        if (!file)
            reason = tarn::files::SystemErrorText(errno);
    }
    struct stat status {};
    // fstat on the handle checks the file actually opened, whatever the name points at now; a
    // folder or device is closed and reported as no regular file.
    if (file && (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))) {
        file.reset();
        reason = tarn::files::NotARegularFileText();
    }
    if (!file)
        failed(why, pathOf(name), reason);
    return file;
}

tarn::files::FileHandle ScriptFolder::Create(const QByteArray& name, mode_t mode, QString* why) const
{
    // O_EXCL: a link at the name is never followed, a file there never taken over.
    tarn::files::FileHandle file(
        ::openat(handle_.get(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!file) {
        // Saved before WhyNameIsForeignLink, whose own calls may change errno.
        const int error = errno;
        const QString foreign = tarn::files::WhyNameIsForeignLink(handle_.get(), name);
        failed(why, pathOf(name), foreign.isEmpty() ? tarn::files::SystemErrorText(error) : foreign);
    }
    return file;
}

bool ScriptFolder::Rename(const QByteArray& from, const QByteArray& to, Replace replace, QString* why) const
{
    // Another account's link is that account's: it neither moves nor gets replaced.
    for (const QByteArray& name : {from, to})
        if (const QString foreign = WhyForeignLink(name); !foreign.isEmpty())
            return failed(why, pathOf(name), foreign);
    const int folder = handle_.get();
    // renameat replaces an entry at `to`; renameat2 with RENAME_NOREPLACE fails with EEXIST
    // instead and leaves it.
    const int renamed = replace == Replace::Existing
        ? ::renameat(folder, from.constData(), folder, to.constData())
        : ::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE);
    // The message names `from` and the wanted name, as "/d/a: cannot take the name b: reason".
    if (renamed != 0)
        return failed(why, pathOf(from),
                      QStringLiteral("cannot take the name %1: %2")
                          .arg(QFile::decodeName(to), tarn::files::SystemErrorText(errno)));
    return true;
}

bool ScriptFolder::Delete(const QByteArray& name, QString* why) const
{
    const int folder = handle_.get();
    struct stat status {};
    // The entry's own kind is read without following a link; a missing entry is success, as in
    // DeleteScriptEntry.
    if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || failed(why, pathOf(name), tarn::files::SystemErrorText(errno));
    // Another account's link is that account's to remove.
    if (const QString foreign = WhyForeignLink(name); !foreign.isEmpty())
        return failed(why, pathOf(name), foreign);
    // AT_REMOVEDIR only for a real folder, which must be empty; a link to a folder is unlinked as
    // a link, since its own mode was read.
    if (::unlinkat(folder, name.constData(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) != 0)
        return failed(why, pathOf(name), tarn::files::SystemErrorText(errno));
    return true;
}

} // namespace tarn::setup
