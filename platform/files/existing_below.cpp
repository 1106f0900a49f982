/*
 * Inspects what already exists below a folder handle without making anything. NamesIn() lists a
 * folder through a fresh open of ".". ReachExistingPart() walks a relative path one part at a time
 * with OpenFolderBelow() until a part is plainly absent. The two foreign-link checks report a link
 * owned by another effective user.
 */
#include "platform/files/existing_below.h"

#include "platform/files/below_folder.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::files {

QList<QByteArray> NamesIn(int folderFd, int* failure)
{
    QList<QByteArray> names;
    // Opening "." gives a new open file description with its own read position, so the listing
    // neither depends on nor moves folderFd's position.
    FileHandle own(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* dir = own ? ::fdopendir(own.get()) : nullptr;
    if (!dir) {
        if (failure)
            *failure = errno;
        return names;
    }
    // The descriptor now belongs to fdopendir, and closedir below closes it.
    own.release(); // the listing owns it now
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

std::optional<ExistingPart> ReachExistingPart(int rootFd, const QString& relative, QString* why)
{
    // An empty path only duplicates rootFd, so `at` can be replaced without closing the caller's
    // handle.
    FileHandle at = OpenFolderBelow(rootFd, QString(), MissingFolders::Refuse, why);
    if (!at)
        return std::nullopt;
    if (relative.isEmpty())
        return ExistingPart{std::move(at), {}};
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // One name at a time from the folder reached so far, by the routine's own rule.
        QString stepWhy;
        // Each part is the last name of its own OpenFolderBelow() call, so it is followed only
        // when it is a folder or the running account's own link. An empty part is refused.
        FileHandle next = parts[i].isEmpty() ? FileHandle()
                                             : OpenFolderBelow(at.get(), parts[i], MissingFolders::Refuse, &stepWhy);
        if (next) {
            at = std::move(next);
            continue;
        }
        const QByteArray name = QFile::encodeName(parts[i]);
        struct stat st {};
        // Only an absent name counts as missing. For example, "a/b/c" with "a" present and "b"
        // absent gives the folder a and missing ["b", "c"], without looking further.
        if (!parts[i].isEmpty() && ::fstatat(at.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
            && errno == ENOENT) {
            ExistingPart reached{std::move(at), {}};
            for (qsizetype j = i; j < parts.size(); ++j)
                reached.missing.append(QFile::encodeName(parts[j]));
            return reached;
        }
        // For the part "b", stepWhy reads "b: b: reason"; trimming the first "b: " gives "a/b/c:
        // b: reason".
        if (why) {
            // The step names its part twice ("part: part: reason"): once is enough.
            const QString reason = stepWhy.startsWith(parts[i] + QStringLiteral(": "))
                                       ? stepWhy.mid(parts[i].size() + 2)
                                       : QStringLiteral("\"\" is no name of a file or folder");
            *why = QStringLiteral("%1: %2").arg(relative, reason);
        }
        return std::nullopt;
    }
    return ExistingPart{std::move(at), {}};
}

QString WhyNameIsForeignLink(int folderFd, const QByteArray& name)
{
    struct stat st {};
    // A failed look, including a name that is not there, means there is nothing to refuse.
    if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    return WhyEntryIsForeignLink(st);
}

QString WhyEntryIsForeignLink(const struct stat& entry)
{
    // Ownership is compared with the effective user id; a non-link or an own link yields an empty
    // reason.
    if (!S_ISLNK(entry.st_mode) || entry.st_uid == ::geteuid())
        return {};
    return ForeignLinkText(entry.st_uid);
}

} // namespace tarn::files
