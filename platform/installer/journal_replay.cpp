#include "platform/installer/journal_replay.h"

#include "platform/files/new_folder.h"
#include "platform/installer/desktop_caches.h"
#include "platform/installer/desktop_export.h"
#include "platform/installer/journal_format.h"
#include "platform/installer/journal_identity.h"
#include "platform/installer/names_deletion.h"
#include "platform/installer/root_boundary.h"
#include "platform/paths/machine_root_access.h"
#include "platform/paths/paths.h"
#include "platform/paths/run_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <utility>

namespace tarn::installer {

namespace {

using namespace journal;

constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Never blocks on a FIFO or a device, never takes a terminal.
constexpr int kOpenPlain = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
// Deeper than any folder a journal or a package's files make.
constexpr int kMaxDepth = 64;
constexpr qint64 kMaxJournalBytes = qint64(256) << 20;

QString errorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool plainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// Where an entry's path lies: below the machine root, as a file directly in one of the
// desktop's export folders (the exported desktop entries and their icons), or as one of
// those folders or a folder above them (made for an export).
struct Place {
    enum Kind { Root, Applications, AboveApplications } kind = Root;
    QString base;      // Applications: the folder
    QStringList parts; // Root: the path below the root; Applications: the file name
};

std::optional<Place> placeOf(const QString& windowsPath)
{
    const QString native = QDir::cleanPath(paths::toNative(windowsPath));
    if (native.isEmpty() || native == QLatin1String("."))
        return std::nullopt;
    const QString below = PathBelowMachineRoot(native);
    if (!below.isEmpty())
        return Place{Place::Root, {}, below.split(QLatin1Char('/'))};
    switch (DesktopExportPlaceOf(native)) {
    case DesktopExportPlace::File: {
        const int cut = native.lastIndexOf(QLatin1Char('/'));
        if (plainName(native.mid(cut + 1)))
            return Place{Place::Applications, native.left(cut), {native.mid(cut + 1)}};
        break;
    }
    case DesktopExportPlace::Folder:
    case DesktopExportPlace::AboveFolder:
        return Place{Place::AboveApplications, native, {}};
    case DesktopExportPlace::None:
        break;
    }
    return std::nullopt;
}

// The folder that holds the entry's target, opened step by step without following a
// link, and the target's name in it. `make` creates missing folders on the way.
struct Located {
    FileHandle parent;
    QByteArray name;
};

std::optional<Located> locate(int rootFd, const Place& place, bool make)
{
    if (place.kind == Place::Applications) {
        FileHandle folder(::open(QFile::encodeName(place.base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder)
            return std::nullopt;
        return Located{std::move(folder), QFile::encodeName(place.parts.value(0))};
    }
    if (place.kind != Place::Root || place.parts.isEmpty())
        return std::nullopt;
    const QString below = place.parts.join(QLatin1Char('/'));
    const files::MissingFolders missing = make ? files::MissingFolders::Make : files::MissingFolders::Refuse;
    // A roll-back within a run reaches its files through the folders the run holds.
    std::optional<files::PlaceBelow> at =
        paths::RunFolders::Current()
            ? paths::ReachInMachineRoot(paths::machineRoot() + QLatin1Char('/') + below, missing, nullptr)
            : files::ReachBelow(rootFd, below, missing, nullptr);
    if (!at)
        return std::nullopt;
    return Located{std::move(at->folder), at->name};
}

bool isFileOrLink(int folderFd, const QByteArray& name)
{
    struct stat st{};
    return ::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
           && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
}

// A file the run made is removed only while its name still stands for it: another
// process may have put a file of its own at the name, before the run's file could take
// it (the run then failed there) or after. Empty, or why the name was left.
QString removeMadeFile(const Located& at, const QStringList& e)
{
    if (!isFileOrLink(at.parent.get(), at.name))
        return {};
    const QString path = paths::toNative(e.value(1));
    if (e.size() < 3) // a journal of an installer that did not note which file it made
        return QStringLiteral("The file %1 is left where it is: the roll-back journal does not say which file the "
                              "run made there, so it may be another program's.")
            .arg(path);
    const std::optional<FileIdentity> identity = ParseIdentityField(e.value(2));
    if (!identity || !NameIsFile(at.parent.get(), at.name, *identity))
        return QStringLiteral("The file %1 is left where it is: it is not the file the run made there (another "
                              "program put it there).")
            .arg(path);
    ::unlinkat(at.parent.get(), at.name.constData(), 0);
    return {};
}

// The name beside `name` that a kept file stays under when another file has taken its
// own: "<name>.kept", then "<name>.kept-2" and on; the name's end gives way to the
// mark where the whole would be too long for a name.
QByteArray besideName(const QByteArray& name, int attempt)
{
    const QByteArray mark = attempt == 1 ? QByteArray(".kept") : ".kept-" + QByteArray::number(attempt);
    qsizetype keep = qMin(name.size(), qsizetype(NAME_MAX) - mark.size());
    while (keep > 0 && keep < name.size() && (uchar(name[keep]) & 0xC0) == 0x80)
        --keep; // never within a character
    return name.left(keep) + mark;
}

// Keeps the kept file beside the other file that now stands at its name, out of the
// journal folder, which the roll-back removes; where, for the trace log.
QString keepBeside(const Located& at, int folderFd, const QByteArray& kept, const QString& path)
{
    const QString because = QStringLiteral("The file %1 is not put back: another file now stands at its name and "
                                           "stays as it is.")
                                .arg(path);
    int code = EEXIST;
    for (int attempt = 1; attempt <= 100 && code == EEXIST; ++attempt) {
        const QByteArray beside = besideName(at.name, attempt);
        code = RenameWithoutReplacing(folderFd, kept, at.parent.get(), beside);
        if (code == 0)
            return because
                   + QStringLiteral(" The file as it was before the run is kept beside it as %1.")
                         .arg(QFileInfo(path).path() + QLatin1Char('/') + QFile::decodeName(beside));
    }
    return because + QStringLiteral(" The file as it was before the run cannot be kept beside it (%1) and is lost.")
                         .arg(errorText(code));
}

// Puts a file the run moved or linked aside back at its name, only while the name is
// free or stands for the file that replaced it in the run: a file another program put
// there meanwhile is never replaced, and the kept file then stays beside it. Empty, or
// what it left and why.
QString putBack(const Located& at, int folderFd, const QStringList& e)
{
    const QByteArray kept = QFile::encodeName(e.value(2));
    struct stat keptStatus{};
    if (::fstatat(folderFd, kept.constData(), &keptStatus, AT_SYMLINK_NOFOLLOW) != 0
        || !(S_ISREG(keptStatus.st_mode) || S_ISLNK(keptStatus.st_mode)))
        return {}; // never kept: the run ended before
    const int code = RenameWithoutReplacing(folderFd, kept, at.parent.get(), at.name);
    if (code == 0)
        return {};
    const QString path = paths::toNative(e.value(1));
    if (code != EEXIST)
        return QStringLiteral("The file %1 cannot be put back (%2) and is lost.").arg(path, errorText(code));
    // The run ended between keeping the file and replacing it: the name stands for it still.
    struct stat named{};
    if (::fstatat(at.parent.get(), at.name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && named.st_dev == keptStatus.st_dev && named.st_ino == keptStatus.st_ino)
        return {};
    // The run's replacement is swapped for the kept file in one step, and goes with the
    // journal folder; should another file have taken the name just before, it gets it back.
    const std::optional<FileIdentity> replacement = ParseIdentityField(e.value(3));
    if (replacement && NameIsFile(at.parent.get(), at.name, *replacement)
        && ::renameat2(folderFd, kept.constData(), at.parent.get(), at.name.constData(), RENAME_EXCHANGE) == 0) {
        if (NameIsFile(folderFd, kept, *replacement))
            return {};
        ::renameat2(folderFd, kept.constData(), at.parent.get(), at.name.constData(), RENAME_EXCHANGE);
    }
    return keepBeside(at, folderFd, kept, path);
}

// A name the roll-back gives back below the root: the run's list of its folder gains it.
void madeAgain(const Place& place)
{
    if (place.kind == Place::Root)
        paths::TellRunMade(paths::machineRoot() + QLatin1Char('/') + place.parts.join(QLatin1Char('/')));
}

// Undoes one entry; empty, or what it left and why.
QString undo(registry::Registry& reg, int rootFd, int folderFd, const QStringList& e)
{
    const QString op = e.value(0);
    if (op == QLatin1String("value")) {
        const std::optional<registry::Root> root = registry::rootFromName(e.value(1));
        if (!root)
            return {};
        const QString key = e.value(2), name = e.value(3), before = e.value(4);
        if (const std::optional<registry::Value> v = decodeValue(before))
            reg.setValue(*root, key, name, *v);
        else if (before == QLatin1String("tree")) // journals of earlier runs
            reg.deleteTree(*root, key);
        else
            reg.deleteValue(*root, key, name);
        return {};
    }
    if (op == QLatin1String("key")) {
        // Made by the run: it goes when the run's values have gone and nothing else is in it.
        const std::optional<registry::Root> root = registry::rootFromName(e.value(1));
        const QString key = e.value(2);
        if (root && reg.keyExists(*root, key) && reg.valueNames(*root, key).isEmpty()
            && reg.subKeys(*root, key).isEmpty())
            reg.deleteKey(*root, key);
        return {};
    }
    const std::optional<Place> place = placeOf(e.value(1));
    if (!place)
        return {};
    if (place->kind == Place::AboveApplications) {
        // Folders the run made for an exported desktop entry; named by this process's
        // own settings, not by the journal alone.
        if (op == QLatin1String("dir"))
            QDir().rmdir(place->base);
        return {};
    }
    // A kept file comes back even where its folder went meanwhile.
    const std::optional<Located> at =
        locate(rootFd, *place, op == QLatin1String("rmdir") || op == QLatin1String("kept"));
    if (!at)
        return {};
    const char* name = at->name.constData();
    if (op == QLatin1String("new"))
        return removeMadeFile(*at, e);
    if (op == QLatin1String("temp")) {
        if (isFileOrLink(at->parent.get(), at->name))
            ::unlinkat(at->parent.get(), name, 0);
    } else if (op == QLatin1String("kept")) {
        const QString left = putBack(*at, folderFd, e);
        // Whatever stands at the name now, the run's list of its folder holds it.
        madeAgain(*place);
        return left;
    } else if (op == QLatin1String("dir")) {
        ::unlinkat(at->parent.get(), name, AT_REMOVEDIR);
    } else if (op == QLatin1String("rmdir")) {
        if (files::MakeFolderAt(at->parent.get(), name, files::SharedFolderMode()) == 0)
            madeAgain(*place);
    }
    return {};
}

// Removes what the folder holds, never following a link; `removing` is told as its own
// entries go (not those of the folders in it).
bool removeContents(int folderFd, int depth, const std::function<void(qint64, qint64)>& removing = {})
{
    // A handle of its own: a duplicate would share the reading position.
    const int fd = ::openat(folderFd, ".", kOpenFolder);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    // Each name with its type as the listing gives it, so that a folder of thousands of
    // kept files is not looked at once more per file before it is deleted.
    QVector<std::pair<QByteArray, unsigned char>> names;
    while (const dirent* d = ::readdir(dir)) {
        const QByteArray name(d->d_name);
        if (name != "." && name != "..")
            names.append({name, d->d_type});
    }
    ::closedir(dir);
    // The folders in it one by one, then its other names all together.
    bool all = true;
    qsizetype done = 0;
    QVector<QByteArray> others;
    for (const auto& [name, type] : names) {
        struct stat st{};
        if (type == DT_UNKNOWN && ::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ++done;
            continue;
        }
        if (type != DT_DIR && !(type == DT_UNKNOWN && S_ISDIR(st.st_mode))) {
            others.append(name);
            continue;
        }
        FileHandle sub(::openat(folderFd, name.constData(), kOpenFolder));
        all = sub && depth < kMaxDepth && removeContents(sub.get(), depth + 1)
              && ::unlinkat(folderFd, name.constData(), AT_REMOVEDIR) == 0 && all;
        if (removing)
            removing(++done, names.size());
    }
    // unlinkat() without AT_REMOVEDIR never takes a folder away, whatever the listing
    // said, nor follows a link.
    const auto told = [&](qint64 gone) { removing(done + gone, names.size()); };
    return DeleteNamesInFolder(folderFd, others, removing ? std::function<void(qint64)>(told) : nullptr) && all;
}

// Opens the lock or the journal of a journal folder: a regular file of this account, or
// why not. Missing is no fault (the run died before it made the file).
QString openOwnFile(int folderFd, const QString& name, FileHandle* file)
{
    *file = FileHandle(::openat(folderFd, QFile::encodeName(name).constData(), kOpenPlain));
    if (!*file) {
        if (errno == ENOENT)
            return {};
        return errno == ELOOP ? QStringLiteral("its %1 is a link").arg(name)
                              : QStringLiteral("its %1 cannot be opened (%2)").arg(name, errorText(errno));
    }
    struct stat st{};
    if (::fstat(file->get(), &st) != 0)
        return QStringLiteral("its %1 cannot be read (%2)").arg(name, errorText(errno));
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("its %1 is not a regular file").arg(name);
    if (st.st_uid != ::geteuid())
        return QStringLiteral("its %1 belongs to another account (user id %2)").arg(name).arg(st.st_uid);
    return {};
}

// The journal's complete lines; `committed` when the run got to its end.
std::optional<QVector<QStringList>> readEntries(int fd, bool* committed)
{
    QByteArray text;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || text.size() + n > kMaxJournalBytes)
            return std::nullopt;
        if (n == 0)
            break;
        text.append(chunk, n);
    }
    return parseJournal(text, committed);
}

// Recovers one journal folder; why it was left, or empty. What the roll-back could
// not bring up to date goes to notes.
QString recoverOne(registry::Registry& reg, int rootFd, const QByteArray& name, QStringList& notes)
{
    FileHandle folder(::openat(rootFd, name.constData(), kOpenFolder));
    if (!folder)
        return errno == ELOOP || errno == ENOTDIR ? QStringLiteral("it is a link or not a folder")
                                                  : QStringLiteral("it cannot be opened (%1)").arg(errorText(errno));
    struct stat st{};
    if (::fstat(folder.get(), &st) != 0)
        return QStringLiteral("it cannot be read (%1)").arg(errorText(errno));
    if (st.st_uid != ::geteuid())
        return QStringLiteral("it belongs to another account (user id %1)").arg(st.st_uid);
    if ((st.st_mode & 07777) != 0700)
        return QStringLiteral("its access mode is %1, not 700").arg(st.st_mode & 07777, 0, 8);

    FileHandle lock;
    if (const QString why = openOwnFile(folder.get(), kLockName, &lock); !why.isEmpty())
        return why;
    // A live run holds its lock; a folder without one died before it took it.
    if (lock && ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? QString() : QStringLiteral("its lock cannot be taken (%1)").arg(errorText(errno));

    FileHandle file;
    if (const QString why = openOwnFile(folder.get(), kJournalName, &file); !why.isEmpty())
        return why;
    bool committed = false;
    QVector<QStringList> entries;
    if (file) {
        const std::optional<QVector<QStringList>> read = readEntries(file.get(), &committed);
        if (!read)
            return QStringLiteral("its journal cannot be read whole");
        entries = *read;
    }
    if (const QString why = WhyJournalCannotReplay(entries); !why.isEmpty())
        return why;
    if (!committed)
        notes.append(ReplayJournal(reg, rootFd, folder.get(), entries));
    if (!RemoveJournalFolder(rootFd, name, folder.get()))
        return QStringLiteral("it was rolled back but cannot be removed");
    return {};
}

} // namespace

QString WhyJournalCannotReplay(const QVector<QStringList>& entries)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QStringList& e = entries[i];
        const QString op = e.value(0);
        const QString line = QStringLiteral("line %1").arg(i + 1);
        if (op == QLatin1String("commit"))
            continue;
        if (op == QLatin1String("value") || op == QLatin1String("key")) {
            if (!registry::rootFromName(e.value(1)))
                return QStringLiteral("%1 names no registry root").arg(line);
            continue;
        }
        if (op == QLatin1String("new") && e.size() > 2 && !ParseIdentityField(e.value(2)))
            return QStringLiteral("%1 names no file by its device and inode (%2)").arg(line, e.value(2));
        if (op == QLatin1String("kept") && e.size() > 3 && !ParseIdentityField(e.value(3)))
            return QStringLiteral("%1 names no file by its device and inode (%2)").arg(line, e.value(3));
        const bool known = op == QLatin1String("new") || op == QLatin1String("temp") || op == QLatin1String("kept")
                           || op == QLatin1String("dir") || op == QLatin1String("rmdir");
        if (!known)
            return QStringLiteral("%1 is no entry of a roll-back journal").arg(line);
        const std::optional<Place> place = placeOf(e.value(1));
        if (!place || (place->kind != Place::Root && op == QLatin1String("rmdir"))
            || (place->kind == Place::AboveApplications && op != QLatin1String("dir")))
            return QStringLiteral("%1 names %2, outside the machine root").arg(line, e.value(1));
        if (op == QLatin1String("kept")) {
            const QString kept = e.value(2);
            if (!plainName(kept) || kept == kLockName || kept == kJournalName)
                return QStringLiteral("%1 keeps a copy outside the journal folder (%2)").arg(line, kept);
        }
    }
    return {};
}

QStringList ExportFoldersOf(const QVector<QStringList>& entries)
{
    QStringList folders;
    QSet<QString> seen; // the Windows folders looked at: a run exports many files to one
    for (const QStringList& e : entries) {
        const QString op = e.value(0);
        if (op != QLatin1String("new") && op != QLatin1String("kept"))
            continue;
        // The desktop's folders lie outside the machine root, so on drive Z: only; a
        // file on another drive needs no conversion to be passed over.
        const QString path = e.value(1);
        if (!path.startsWith(QLatin1String("Z:"), Qt::CaseInsensitive))
            continue;
        // Only the folder is converted: a file kept aside is no longer at its name, which
        // a conversion would look for in the whole folder's listing.
        const qsizetype cut = path.lastIndexOf(QLatin1Char('\\'));
        if (cut < 0 || !plainName(path.mid(cut + 1)) || seen.contains(path.left(cut)))
            continue;
        seen.insert(path.left(cut));
        const QString folder = QDir::cleanPath(paths::toNative(path.left(cut)));
        if (!folder.isEmpty() && PathBelowMachineRoot(folder).isEmpty()
            && DesktopExportPlaceOf(folder) == DesktopExportPlace::Folder && !folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

QStringList ReplayJournal(registry::Registry& reg, int rootFd, int folderFd, const QVector<QStringList>& entries)
{
    QStringList notes;
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        if (const QString left = undo(reg, rootFd, folderFd, *it); !left.isEmpty())
            notes.append(left);
    const QStringList failures = RefreshDesktopCaches(ExportFoldersOf(entries), notes);
    return failures + notes;
}

bool RemoveJournalFolder(int rootFd, const QByteArray& name, int folderFd,
                         const std::function<void(qint64 done, qint64 all)>& removing)
{
    if (!removeContents(folderFd, 0, removing))
        return false;
    // Only while the name still stands for this folder: whoever owns the root may have
    // put another there.
    struct stat held{}, named{};
    if (::fstat(folderFd, &held) != 0 || ::fstatat(rootFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0
        || held.st_dev != named.st_dev || held.st_ino != named.st_ino)
        return false;
    return ::unlinkat(rootFd, name.constData(), AT_REMOVEDIR) == 0;
}

QStringList RecoverJournals(registry::Registry& reg)
{
    QStringList notes;
    QString unopened;
    const FileHandle root = OpenMachineRoot(&unopened);
    if (!root && errno == ENOENT)
        return {}; // no machine root yet: no run has left anything in it
    if (!root)
        return {QStringLiteral("No roll-back journals are looked for: ") + unopened};
    QVector<QByteArray> names;
    const int fd = ::openat(root.get(), ".", kOpenFolder);
    if (DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd)) {
        const QByteArray prefix = QFile::encodeName(kFolderPrefix);
        while (const dirent* d = ::readdir(dir))
            if (QByteArray(d->d_name).startsWith(prefix))
                names.append(QByteArray(d->d_name));
        ::closedir(dir);
    } else if (fd >= 0) {
        ::close(fd);
    }
    for (const QByteArray& name : names) {
        const QString why = recoverOne(reg, root.get(), name, notes);
        if (!why.isEmpty())
            notes.append(QStringLiteral("The roll-back journal %1 is left where it is: %2.")
                             .arg(paths::machineRoot() + QLatin1Char('/') + QFile::decodeName(name), why));
    }
    return notes;
}

} // namespace tarn::installer
