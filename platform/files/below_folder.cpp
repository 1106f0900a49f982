/*
 * Resolves paths below a folder handle one name at a time with openat and O_NOFOLLOW, so the
 * system never looks up a path as a whole. A Walk carries one resolution. into() steps into
 * folders and may make missing ones, while file() and place() resolve a final name. Each of them
 * hands symbolic links to ownLinkTarget(), which follows only links owned by the effective user
 * and counts them against kMaxLinks over the whole Walk. partsOf() splits and vets the relative
 * path, walkParts() drives into() over its parts, and each public function wraps these in a fresh
 * Walk, copying its reason into `why` on failure.
 */
#include "platform/files/below_folder.h"

#include "platform/files/new_folder.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::files {

namespace {

// O_NOFOLLOW makes a link at the name fail with ELOOP or ENOTDIR instead of being followed, which
// routes every link through ownLinkTarget(). O_DIRECTORY refuses anything that is not a folder.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// As many links as the system itself follows in one path.
constexpr int kMaxLinks = 40;

// One walk: the links it followed so far and, once it fails, why.
class Walk {
public:
    // One Walk serves one public call: links_ and why_ accumulate across every step and every
    // recursion within it.
    explicit Walk(MissingFolders missing) : missing_(missing) {}

    // Steps from the folder `at` into its folder `name`.
    FileHandle into(int at, const QByteArray& name, bool* made)
    {
        if (made)
            *made = false;
        // The name is opened plainly first. A missing name is made only under MissingFolders::Make
        // and only on ENOENT, so a name that exists as a file or link is never replaced.
        FileHandle next(::openat(at, name.constData(), kFolderFlags));
        if (!next && errno == ENOENT && missing_ == MissingFolders::Make) {
            next = MakeHeldFolderAt(at, name.constData(), SharedFolderMode());
            if (next) {
                if (made)
                    *made = true;
                return next;
            }
            // On EEXIST the name is opened again and judged like any found entry; any other
            // failure of the making ends the walk.
            if (errno != EEXIST)
                return fail(name, SystemErrorText(errno));
            next = FileHandle(::openat(at, name.constData(), kFolderFlags));
        }
        if (next)
            return next;
        // Only ELOOP and ENOTDIR can mean a link stood at the name. ownLinkTarget() then tells a
        // link from a plain file, and refuses the file as no folder.
        const int error = errno;
        if (error != ELOOP && error != ENOTDIR)
            return fail(name, SystemErrorText(error));
        QByteArray target;
        if (!ownLinkTarget(at, name, &target))
            return {};
        // The target is walked from `at`, the folder holding the link, so a relative target such
        // as "../shared" resolves beside the link.
        return followToFolder(at, target);
    }

    // Opens the file `name` of `at`, following the running account's own link.
    FileHandle file(int at, const QByteArray& name, int flags, mode_t mode)
    {
        // The caller's flags may include O_CREAT|O_EXCL, which reports a link at the name as
        // EEXIST; that is why EEXIST joins ELOOP and ENOTDIR below.
        FileHandle opened(::openat(at, name.constData(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
        if (opened)
            return opened;
        const int error = errno;
        if (error != ELOOP && error != EEXIST && error != ENOTDIR)
            return fail(name, SystemErrorText(error));
        // A non-link, or a name that vanished meanwhile, keeps the open's own error rather than a
        // link error.
        struct stat st {};
        if (::fstatat(at, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
            return fail(name, SystemErrorText(error));
        QByteArray target;
        if (!ownLinkTarget(at, name, &target))
            return {};
        // The target splits at its last slash: "a/b/c" gives the folder "a/b/" and the name "c". A
        // bare "c" (cut -1) stays in `at`, and "a/", "." or ".." end in a folder and are refused.
        const int cut = target.lastIndexOf('/');
        const QByteArray last = target.mid(cut + 1);
        if (last.isEmpty() || last == "." || last == "..")
            return fail(name, QStringLiteral("it is a link to a folder"));
        FileHandle parent = cut < 0 ? duplicate(at) : followToFolder(at, target.left(cut + 1));
        if (!parent)
            return {};
        // The last name may be another link. Recursing with the same Walk keeps counting links, so
        // a loop of links stops at kMaxLinks.
        return file(parent.get(), last, flags, mode);
    }

    // Where the entry `name` of `at` leads through the running account's own links.
    std::optional<PlaceBelow> place(int at, const QByteArray& name)
    {
        // A missing name, or any entry that is not a link, is its own final place; nothing is
        // opened or checked there.
        struct stat st {};
        if (::fstatat(at, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) {
            FileHandle here = duplicate(at);
            if (!here)
                return std::nullopt;
            return PlaceBelow{std::move(here), name};
        }
        QByteArray target;
        if (!ownLinkTarget(at, name, &target))
            return std::nullopt;
        const int cut = target.lastIndexOf('/');
        const QByteArray last = target.mid(cut + 1);
        if (last.isEmpty() || last == "." || last == "..") {
            fail(name, QStringLiteral("it is a link to a folder"));
            return std::nullopt;
        }
        FileHandle parent = cut < 0 ? duplicate(at) : followToFolder(at, target.left(cut + 1));
        if (!parent)
            return std::nullopt;
        // This uses the same split and recursion as file(), but returns the folder and name
        // instead of opening them.
        return place(parent.get(), last);
    }

    // F_DUPFD_CLOEXEC gives a handle of its own, so the walk can replace or close `current`
    // without touching the caller's descriptor.
    FileHandle duplicate(int fd)
    {
        FileHandle copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        if (!copy)
            why_ = SystemErrorText(errno);
        return copy;
    }

    // Reasons read "name: reason", and the caller prefixes the whole path; a later failure
    // overwrites an earlier text.
    FileHandle fail(const QByteArray& name, const QString& reason)
    {
        why_ = QStringLiteral("%1: %2").arg(QFile::decodeName(name), reason);
        return {};
    }

    QString why() const { return why_; }

private:
    // A link at `name` of `at` is followed only when the running account made it: any
    // other account's link could lead an administrator's run anywhere.
    bool ownLinkTarget(int at, const QByteArray& name, QByteArray* target)
    {
        struct stat st {};
        if (::fstatat(at, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            fail(name, SystemErrorText(errno));
            return false;
        }
        if (!S_ISLNK(st.st_mode)) {
            fail(name, QStringLiteral("it is not a folder"));
            return false;
        }
        // Ownership is compared with the effective user id, the one the opens run as.
        if (st.st_uid != ::geteuid()) {
            fail(name, ForeignLinkText(st.st_uid));
            return false;
        }
        // The count spans the whole Walk, so the 41st link followed within one call is refused
        // with ELOOP.
        if (++links_ > kMaxLinks) {
            fail(name, SystemErrorText(ELOOP));
            return false;
        }
        // A target that fills all PATH_MAX bytes may have been cut short, so a length equal to the
        // buffer is refused as too long. readlinkat adds no NUL, hence left(length).
        QByteArray buffer(PATH_MAX, '\0');
        const ssize_t length = ::readlinkat(at, name.constData(), buffer.data(), buffer.size());
        if (length <= 0 || length >= buffer.size()) {
            fail(name, SystemErrorText(length < 0 ? errno : ENAMETOOLONG));
            return false;
        }
        *target = buffer.left(length);
        return true;
    }

    // The folder a link's target names, from `at` (the folder holding the link) or from
    // "/"; every part walked by the same rule. Folders are never made inside a link's
    // target: the link's owner decided where it leads.
    FileHandle followToFolder(int at, const QByteArray& target)
    {
        // An absolute target starts over from "/", opened afresh, and a relative one from a copy
        // of `at`. split() yields an empty first part for "/usr/lib", which the loop skips.
        FileHandle current = target.startsWith('/') ? FileHandle(::open("/", kFolderFlags)) : duplicate(at);
        const MissingFolders outer = missing_;
        // Folders are never made inside a target. The caller's setting is restored afterwards,
        // because this same Walk's into() is reused by the caller.
        missing_ = MissingFolders::Refuse;
        for (const QByteArray& part : target.split('/')) {
            if (!current)
                break;
            if (part.isEmpty() || part == ".")
                continue;
            // ".." is opened literally from the current handle. Every other part goes through
            // into(), so links inside a target obey the same ownership rule.
            current = part == ".." ? FileHandle(::openat(current.get(), "..", kFolderFlags)) : into(current.get(), part, nullptr);
            // into() leaves its own reason; this line covers only a bare failure, such as the ".."
            // open.
            if (!current && why_.isEmpty())
                fail(part, SystemErrorText(errno));
        }
        missing_ = outer;
        return current;
    }

    MissingFolders missing_;
    int links_ = 0;
    QString why_;
};

// The parts of a path below the root, or why it cannot be one.
std::optional<QList<QByteArray>> partsOf(const QString& relative, QString* why)
{
    // Faults of the whole path are checked first; a reason, once set, is reported as "relative:
    // reason".
    QString reason;
    if (relative.isEmpty())
        reason = QStringLiteral("the path is empty");
    else if (relative.startsWith(QLatin1Char('/')))
        reason = QStringLiteral("the path is not below the folder");
    else if (relative.contains(QChar(0)))
        reason = QStringLiteral("the path holds a NUL");
    QList<QByteArray> parts;
    if (reason.isEmpty()) {
        // For example, "a//b", "./a" and "a/" are refused for an empty or "." part, while "a/b c"
        // gives "a" and "b c", each encoded with QFile::encodeName.
        for (const QString& part : relative.split(QLatin1Char('/'))) {
            if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) {
                reason = QStringLiteral("\"%1\" is no name of a file or folder").arg(part);
                break;
            }
            parts.append(QFile::encodeName(part));
        }
    }
    if (reason.isEmpty())
        return parts;
    if (why)
        *why = QStringLiteral("%1: %2").arg(relative, reason);
    return std::nullopt;
}

// Walks `parts` from `rootFd`, all of them or all but the last.
FileHandle walkParts(int rootFd, const QString& relative, const QList<QByteArray>& parts, qsizetype count,
                     MissingFolders missing, QString* why, QStringList* made)
{
    // The walk starts from a copy of rootFd, so the caller's handle survives. `count` is
    // parts.size() for a folder, or one less to stop before the last name.
    Walk walk(missing);
    FileHandle current = walk.duplicate(rootFd);
    QString path;
    for (qsizetype i = 0; current && i < count; ++i) {
        // `path` grows as "a", "a/b", and so on, so `made` lists each made folder as a prefix of
        // `relative`, outermost first.
        path += (i ? QStringLiteral("/") : QString()) + QFile::decodeName(parts[i]);
        bool madeIt = false;
        current = walk.into(current.get(), parts[i], &madeIt);
        if (madeIt && made)
            made->append(path);
    }
    // The reason reads "relative: part: reason", naming the step that failed.
    if (!current && why)
        *why = QStringLiteral("%1: %2").arg(relative, walk.why());
    return current;
}

} // namespace

std::optional<PlaceBelow> ReachBelow(int rootFd, const QString& relative, MissingFolders missing, QString* why,
                                     QStringList* made)
{
    const std::optional<QList<QByteArray>> parts = partsOf(relative, why);
    if (!parts)
        return std::nullopt;
    // A one-part path walks no parts: the folder is a copy of rootFd and the name is that single
    // part.
    FileHandle folder = walkParts(rootFd, relative, *parts, parts->size() - 1, missing, why, made);
    if (!folder)
        return std::nullopt;
    return PlaceBelow{std::move(folder), parts->last()};
}

FileHandle OpenFolderBelow(int rootFd, const QString& relative, MissingFolders missing, QString* why, QStringList* made)
{
    // An empty path is handled here because partsOf() refuses it; the root is simply duplicated.
    if (relative.isEmpty()) {
        Walk walk(missing);
        FileHandle again = walk.duplicate(rootFd);
        if (!again && why)
            *why = walk.why();
        return again;
    }
    const std::optional<QList<QByteArray>> parts = partsOf(relative, why);
    if (!parts)
        return {};
    return walkParts(rootFd, relative, *parts, parts->size(), missing, why, made);
}

std::optional<PlaceBelow> FinalPlaceInFolder(int folderFd, const QByteArray& name, QString* why)
{
    // MissingFolders::Refuse means a final name never makes folders, and the fresh Walk starts its
    // link count at zero.
    Walk walk(MissingFolders::Refuse);
    std::optional<PlaceBelow> final = walk.place(folderFd, name);
    if (!final && why)
        *why = walk.why();
    return final;
}

FileHandle OpenInFolder(int folderFd, const QByteArray& name, int flags, mode_t mode, QString* why)
{
    Walk walk(MissingFolders::Refuse);
    FileHandle opened = walk.file(folderFd, name, flags, mode);
    if (!opened && why)
        *why = walk.why();
    return opened;
}

QString ForeignLinkText(uid_t owner)
{
    return QStringLiteral("it is a link of another account (owner %1), which is not followed").arg(owner);
}

QString SystemErrorText(int code)
{
    // strerror's text is decoded with the locale's 8-bit codec.
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace tarn::files
