/*
 * Copies, moves and folder work for the media. Each file is reached through a handle on its parent
 * folder and opened or examined at its last name without following a link. A copy is written under
 * a hidden temporary name beside the target and then linked or renamed onto it. FilesBelow lists a
 * tree deepest first, and CopyFolderTree copies or moves each listed file. MakePrivateFolder
 * creates a randomly named 0700 folder, and ResolveInside matches a backslash path against
 * existing names, ignoring case.
 */
#include "setup/media/media_files.h"

#include "platform/files/below_folder.h"
#include "platform/files/existing_below.h"
#include "platform/files/file_copy.h"
#include "platform/files/file_handle.h"
#include "platform/files/new_folder.h"
#include "platform/paths/native_files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::setup {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// What stands at the native path, not followed.
std::optional<struct stat> entryAt(const QString& native)
{
    return paths::EntryAt(native);
}

// Every regular file below the open folder, as "prefix" + its relative path.
void collectFiles(int folder, const QString& prefix, QStringList& files)
{
    for (const QByteArray& name : files::NamesIn(folder)) {
        struct stat status {};
        // Entries that vanished or cannot be examined are skipped. With AT_SYMLINK_NOFOLLOW a link
        // is neither regular nor a folder, so links are never listed or entered.
        if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const QString relative = prefix + QFile::decodeName(name);
        if (S_ISREG(status.st_mode)) {
            files << relative;
        } else if (S_ISDIR(status.st_mode)) {
            // A folder that cannot be opened is left out silently, along with everything below it.
            const files::FileHandle inner(::openat(folder, name.constData(), kFolderFlags));
            if (inner)
                collectFiles(inner.get(), relative + u'/', files);
        }
    }
}

// The regular file at the native path, opened to read without following a link at its
// name and without blocking on a pipe.
files::FileHandle openRegularFile(const QString& native)
{
    const std::optional<files::PlaceBelow> place = paths::PlaceOf(native, files::MissingFolders::Refuse, nullptr);
    if (!place)
        return {};
    files::FileHandle file(
        ::openat(place->folder.get(), place->name.constData(),
                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    return file;
}

QByteArray temporaryNameFor(const QByteArray& name)
{
    // A hidden name ending in a random 64-bit number in base 36; the caller's O_EXCL makes a clash
    // fail the copy rather than reuse a file.
    return "." + name + "." + QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ".tmp";
}

// Copies the open regular file `in` as CopyFileWhole() copies one.
bool copyOpenFile(int in, const QString& target, bool overwrite)
{
    struct stat info {};
    // Rewound so that a descriptor the caller has already read from is copied from its first byte.
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode) || ::lseek(in, 0, SEEK_SET) != 0)
        return false;
    const std::optional<files::PlaceBelow> place = paths::PlaceOf(target, files::MissingFolders::Refuse, nullptr);
    if (!place)
        return false;
    const int folder = place->folder.get();
    const QByteArray& name = place->name;
    struct stat existing {};
    // An existing target stops the copy when overwriting is off, when it is a folder, or when
    // WhyNameIsForeignLink gives a reason; a missing target passes.
    if (::fstatat(folder, name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0
        && (!overwrite || S_ISDIR(existing.st_mode) || !files::WhyNameIsForeignLink(folder, name).isEmpty()))
        return false;

    const QByteArray temporary = temporaryNameFor(name);
    files::FileHandle out(
        ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out)
        return false;
    // The copy keeps the source's permission bits minus group and other write, so 0666 becomes
    // 0644, and it is synced before it takes the target's name.
    bool ok = files::CopyFileContents(in, out.get()) && ::fchmod(out.get(), info.st_mode & 0777 & ~0022) == 0
        && ::fsync(out.get()) == 0;
    // release() hands the descriptor over, so the handle does not close it a second time; the
    // close result counts even when the copy already failed.
    ok = ::close(out.release()) == 0 && ok;
    if (ok && !overwrite) {
        // link() refuses an existing target, so a file that appeared meanwhile stays.
        ok = ::linkat(folder, temporary.constData(), folder, name.constData(), 0) == 0;
        // errno is kept across the cleanup unlink, so a caller such as CopyFolderTree reports the
        // link's reason, for example EEXIST when the target appeared meanwhile.
        const int error = errno;
        ::unlinkat(folder, temporary.constData(), 0);
        errno = error;
        return ok;
    }
    ok = ok && ::renameat(folder, temporary.constData(), folder, name.constData()) == 0;
    if (!ok) {
        const int error = errno;
        ::unlinkat(folder, temporary.constData(), 0);
        errno = error;
    }
    return ok;
}

} // namespace

bool CopyFileWhole(const QString& source, const QString& target, bool overwrite)
{
    const files::FileHandle in = openRegularFile(source);
    return in && copyOpenFile(in.get(), target, overwrite);
}

bool MoveFileWhole(const QString& source, const QString& target)
{
    const std::optional<files::PlaceBelow> from = paths::PlaceOf(source, files::MissingFolders::Refuse, nullptr);
    const std::optional<files::PlaceBelow> to = paths::PlaceOf(target, files::MissingFolders::Refuse, nullptr);
    struct stat info {};
    // The source must be a regular file at its own name, not a link to one.
    if (!from || !to || ::fstatat(from->folder.get(), from->name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISREG(info.st_mode) || !files::WhyNameIsForeignLink(to->folder.get(), to->name).isEmpty())
        return false;
    if (::renameat(from->folder.get(), from->name.constData(), to->folder.get(), to->name.constData()) == 0)
        return true;
    // EXDEV means the two names lie on different file systems. The file is then copied over the
    // target, and the source is removed only after the copy succeeded.
    if (errno != EXDEV)
        return false;
    return CopyFileWhole(source, target, true) && ::unlinkat(from->folder.get(), from->name.constData(), 0) == 0;
}

QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    const files::FileHandle root = paths::OpenFolderAt(folder, files::MissingFolders::Refuse, nullptr);
    if (root)
        collectFiles(root.get(), QString(), files);
    // Deeper files first, as the listing of sub-folders before their parents gives them.
    std::stable_sort(files.begin(), files.end(),
                     [](const QString& a, const QString& b) { return a.count(u'/') > b.count(u'/'); });
    return files;
}

bool CopyFolderTree(const QString& source, const QString& target, bool move, QString* failure)
{
    const QString from = QDir::cleanPath(source);
    const QString to = QDir::cleanPath(target);
    // The system's reason for the file that failed ("No space left on device"), which
    // the failing call leaves in errno.
    const auto failed = [failure](const QString& relative, const QString& why = QString()) {
        const int error = errno;
        if (failure)
            *failure = relative + QStringLiteral(": ")
                + (!why.isEmpty() ? why
                       : error    ? QString::fromLocal8Bit(std::strerror(error))
                                  : QStringLiteral("it could not be written"));
        return false;
    };
    for (const QString& relative : FilesBelow(from)) {
        const QString destination = to + u'/' + relative;
        // errno is cleared before each step, so failed() shows a system reason only when this step
        // set one, and "it could not be written" otherwise.
        errno = 0;
        QString why;
        // The destination's folders are made as needed before each file.
        if (!paths::OpenFolderAt(QFileInfo(destination).path(), files::MissingFolders::Make, &why))
            return failed(relative, why);
        const QString file = from + u'/' + relative;
        errno = 0;
        if (!(move ? MoveFileWhole(file, destination) : CopyFileWhole(file, destination, true)))
            return failed(relative);
    }
    // The source tree is removed only after every file has moved; an early failure returns first
    // and leaves it in place.
    if (move)
        RemoveTree(from);
    return true;
}

void CopyFileIfSizeDiffers(const QString& source, const QString& target)
{
    const files::FileHandle in = openRegularFile(source);
    if (in)
        CopyOpenFileIfSizeDiffers(in.get(), target);
}

void CopyOpenFileIfSizeDiffers(int sourceFd, const QString& target)
{
    struct stat from {};
    if (::fstat(sourceFd, &from) != 0 || !S_ISREG(from.st_mode))
        return;
    const std::optional<struct stat> to = entryAt(target);
    // Sizes alone decide: a target of the same size is left even if its bytes differ, and a
    // missing target is copied to.
    if (to && to->st_size == from.st_size)
        return;
    if (!paths::OpenFolderAt(QFileInfo(target).path(), files::MissingFolders::Make, nullptr))
        return;
    copyOpenFile(sourceFd, target, true);
}

QString MakePrivateFolder(const QString& parent, const QString& prefix, QString* why)
{
    const QString folder = QDir::cleanPath(parent);
    const files::FileHandle at = paths::OpenFolderAt(folder, files::MissingFolders::Refuse, why);
    if (!at)
        return {};
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Up to 100 names are tried, each the prefix plus six of the 62 letters. Only EEXIST moves on
    // to a new name; any other error stops at once and its text goes to why.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = QFile::encodeName(prefix);
        for (int i = 0; i < 6; ++i)
            name += kLetters[QRandomGenerator::system()->bounded(static_cast<int>(sizeof kLetters - 1))];
        if (tarn::files::MakeFolderAt(at.get(), name.constData(), 0700) == 0)
            return folder + u'/' + QFile::decodeName(name);
        if (errno != EEXIST)
            break;
    }
    if (why)
        *why = folder + QStringLiteral(": ") + files::SystemErrorText(errno);
    return {};
}

void RemoveTree(const QString& folder)
{
    paths::RemoveTreeAt(folder, nullptr);
}

QString ResolveInside(const QString& folder, const QString& windowsRelative)
{
    QString path = QDir::cleanPath(folder);
    const QStringList parts = windowsRelative.split(u'\\', Qt::SkipEmptyParts);
    // Refused: an empty path, a rooted one, any colon, and a forward slash, which the split would
    // not separate.
    if (parts.isEmpty() || windowsRelative.startsWith(u'\\') || windowsRelative.contains(u':')
        || windowsRelative.contains(u'/'))
        return {};
    for (const QString& part : parts) {
        // Dot parts are refused, so the result cannot climb out of folder.
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return {};
        QString next = path + u'/' + part;
        // An exact name is used as it stands. Otherwise the first case-insensitive match that
        // NamesIn lists is taken, and with no match the typed spelling stays. With folder holding
        // data/Setup.ini, "Data\\SETUP.INI" resolves to folder/data/Setup.ini.
        if (!entryAt(next)) {
            const files::FileHandle at = paths::OpenFolderAt(path, files::MissingFolders::Refuse, nullptr);
            for (const QByteArray& name : at ? files::NamesIn(at.get()) : QList<QByteArray>()) {
                const QString decoded = QFile::decodeName(name);
                if (decoded.compare(part, Qt::CaseInsensitive) == 0) {
                    next = path + u'/' + decoded;
                    break;
                }
            }
        }
        path = next;
    }
    return path;
}

} // namespace tarn::setup
