/*
 * Reads and writes a named file of a folder handle whole. Both ways take the final folder and name
 * from FinalPlaceInFolder and then look at that entry without following a link, so only a missing
 * name or a regular file goes on. Reading opens the entry with O_NOFOLLOW and hands the descriptor
 * to ReadWholeOpenFile. Writing fills a randomly named temporary file in the same folder, syncs it
 * and gives it the old file's owner, group and mode. It then renames the temporary file over the
 * name, and removes it on any failure.
 */
#include "platform/files/whole_file_in_folder.h"

#include "platform/files/below_folder.h"
#include "platform/files/positional_io.h"
#include "platform/files/whole_file.h"

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::files {

namespace {

// What stands at the final place of a name: nothing, or a regular file (its status).
struct Standing {
    // When missing is true, status stays zeroed.
    bool missing = false;
    struct stat status {};
};

std::optional<Standing> standingAt(const PlaceBelow& place, QString* why)
{
    Standing standing;
    // AT_SYMLINK_NOFOLLOW judges the entry itself, so a link still standing at the final place is
    // refused below. ENOENT counts as a missing name, not as an error, so a writer can make the
    // file.
    if (::fstatat(place.folder.get(), place.name.constData(), &standing.status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            standing.missing = true;
            return standing;
        }
        *why = SystemErrorText(errno);
        return std::nullopt;
    }
    // A link, folder, pipe or device at the name is refused.
    if (!S_ISREG(standing.status.st_mode)) {
        *why = NotARegularFileText();
        return std::nullopt;
    }
    return standing;
}

// The final place of the name and what stands there.
struct FinalEntry {
    PlaceBelow place;
    Standing standing;
};

std::optional<FinalEntry> finalEntry(int folderFd, const QByteArray& name, QString* why)
{
    std::optional<PlaceBelow> place = FinalPlaceInFolder(folderFd, name, why);
    if (!place)
        return std::nullopt;
    const std::optional<Standing> standing = standingAt(*place, why);
    if (!standing)
        return std::nullopt;
    return FinalEntry{std::move(*place), *standing};
}

// A name no one else uses beside the target: the temporary file is made with O_EXCL.
QByteArray temporaryName()
{
    // 64 random bits written in hex give a name such as ".tarn<hex>.tmp". If that name already
    // exists, the openat with O_EXCL fails instead of reusing the file.
    return ".tarn" + QByteArray::number(QRandomGenerator::system()->generate64(), 16) + ".tmp";
}

// Every byte on disk, or the system's reason why not.
std::optional<QString> writeAndSync(int fd, const QByteArray& bytes)
{
    // Every byte is written from offset 0 and synced before the caller renames, so the name never
    // leads to content that is not yet on disk.
    if (!WriteFullyAt(fd, 0, bytes.constData(), static_cast<std::uint64_t>(bytes.size())))
        return SystemErrorText(errno);
    if (::fsync(fd) != 0 && errno != EINVAL) // EINVAL: this file system cannot sync
        return SystemErrorText(errno);
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> ReadWholeFileInFolder(int folderFd, const QByteArray& name, qint64 sizeLimit, QString* why,
                                                bool* missing)
{
    // Reset first, so the flag is false on every return except a missing name.
    if (missing)
        *missing = false;
    QString reason;
    const auto fail = [&](const QString& text) -> std::optional<QByteArray> {
        if (why)
            *why = text;
        return std::nullopt;
    };
    const std::optional<FinalEntry> entry = finalEntry(folderFd, name, &reason);
    if (!entry)
        return fail(reason);
    const PlaceBelow* place = &entry->place;
    const Standing* standing = &entry->standing;
    if (standing->missing) {
        if (missing)
            *missing = true;
        return fail(SystemErrorText(ENOENT));
    }
    const FileHandle file(
        ::openat(place->folder.get(), place->name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!file)
        return fail(SystemErrorText(errno));
    std::optional<QByteArray> bytes = ReadWholeOpenFile(file.get(), sizeLimit, &reason);
    if (!bytes)
        return fail(reason);
    return bytes;
}

std::optional<QString> TakeOwnerAndMode(int fd, const struct stat& old)
{
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return SystemErrorText(errno);
    // fchown is called only when owner or group differ, so an account that writes its own file
    // needs no right to change owners. When an administrator edits a user's file, the new file is
    // handed from the administrator to that user.
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return QStringLiteral("its owner and group cannot be kept: %1").arg(SystemErrorText(errno));
    // Done after fchown, which can clear the set-user and set-group bits. The 07777 mask keeps the
    // permission and special bits and drops the file-type bits.
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        return SystemErrorText(errno);
    return std::nullopt;
}

bool WriteWholeFileInFolder(int folderFd, const QByteArray& name, const QByteArray& bytes, QString* why,
                            FileAccess access)
{
    QString reason;
    const auto fail = [&](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    const std::optional<FinalEntry> entry = finalEntry(folderFd, name, &reason);
    if (!entry)
        return fail(reason);
    const PlaceBelow* place = &entry->place;
    const Standing* standing = &entry->standing;
    const int folder = place->folder.get();
    const QByteArray temporary = temporaryName();
    const FileHandle file(::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                   standing->missing && access == FileAccess::Usual ? 0666 : 0600));
    if (!file)
        return fail(SystemErrorText(errno));
    std::optional<QString> failure = writeAndSync(file.get(), bytes);
    // A new file keeps the owner and mode it was made with.
    if (!failure && !standing->missing) {
        struct stat kept = standing->status;
        if (access == FileAccess::OwnerOnly)
            kept.st_mode = (kept.st_mode & ~07777) | 0600;
        failure = TakeOwnerAndMode(file.get(), kept);
    }
    // The rename stays inside one folder, so the name switches from the old content to the new in
    // one step.
    if (!failure && ::renameat(folder, temporary.constData(), folder, place->name.constData()) != 0)
        failure = SystemErrorText(errno);
    if (failure) {
        ::unlinkat(folder, temporary.constData(), 0);
        return fail(*failure);
    }
    return true;
}

} // namespace tarn::files
