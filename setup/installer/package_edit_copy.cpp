/*
 * Edits an installer package through a payload-free copy where it can, and on the package itself
 * where it cannot. The package is opened through its folder's handle and read as a compound file.
 * Its streams are written into a temporary folder, the edits run on that copy, and the copy is
 * read back and checked. Only the streams whose bytes changed are written back into the package.
 * Any failure on the way leaves the edits to run on the package path, with the reason in the note.
 */
#include "setup/installer/package_edit_copy.h"

#include "platform/files/below_folder.h"
#include "platform/files/file_handle.h"
#include "platform/paths/native_files.h"
#include "setup/installer/compound_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::setup {

namespace {

using files::FileHandle;

// The edits on the copy; the copy's path (in `folder`), or empty with the reason when
// the package must be edited itself.
QString editCopy(CompoundFile& package, const std::function<void(const QString&)>& edits, QTemporaryDir& folder,
                 QString* reason)
{
    // This one map is both what the copy is written from and the baseline that each edited stream
    // is compared with.
    const auto before = package.Streams(true);
    if (!before) {
        *reason = QStringLiteral("its streams cannot be read");
        return {};
    }
    if (!folder.isValid()) {
        *reason = QStringLiteral("no folder for the copy: ") + folder.errorString();
        return {};
    }
    const QString copyPath = folder.filePath(QStringLiteral("package.msi"));
    {
        // O_EXCL with mode 0600 makes a new file that only its owner can read. The block ends
        // `out` before `edits` opens the copy by its path.
        FileHandle out(::open(QFile::encodeName(copyPath).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (out.get() < 0 || !package.WriteCopy(out.get(), *before, reason)) {
            // WriteCopy's own reason is kept; the generic text is used only when the reason is
            // still empty.
            if (reason->isEmpty())
                *reason = QStringLiteral("the copy cannot be made");
            return {};
        }
    }
    edits(copyPath);
    FileHandle in(::open(QFile::encodeName(copyPath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    std::optional<CompoundFile> edited = in.get() >= 0 ? CompoundFile::Read(in.get(), reason) : std::nullopt;
    const auto after = edited ? edited->Streams(false) : std::nullopt;
    if (!after) {
        *reason = QStringLiteral("the edited copy cannot be read back: ") + *reason;
        return {};
    }
    // Replacing streams in place cannot add or drop a stream, so any change to the set of names
    // sends the run back to an in-place edit.
    if (after->keys() != before->keys()) {
        *reason = QStringLiteral("the edits added or dropped streams");
        return {};
    }
    QMap<QString, QByteArray> changed;
    for (auto it = after->constBegin(); it != after->constEnd(); ++it) {
        // Payload streams stay empty in the copy. Bytes found in one mean the edits wrote data
        // that has no place in the package.
        if (package.IsPayload(it.key())) {
            if (!it.value().isEmpty()) {
                *reason = QStringLiteral("the edits wrote into a payload stream");
                return {};
            }
            continue;
        }
        // Only streams whose bytes differ go back. If the edits touched just one table stream,
        // `changed` has one entry.
        if (it.value() != before->value(it.key()))
            changed.insert(it.key(), it.value());
    }
    // With nothing changed, the package is not written, but the copy's path is still returned.
    if (!changed.isEmpty() && !package.ReplaceStreams(changed, reason))
        return {};
    return copyPath;
}

// The package opened for writing, or why not.
FileHandle openPackage(const QString& packageNative, QString* reason)
{
    QString why;
    const std::optional<files::PlaceBelow> place = paths::PlaceOf(packageNative, files::MissingFolders::Refuse, &why);
    FileHandle fd = place ? files::OpenInFolder(place->folder.get(), place->name, O_RDWR | O_NONBLOCK | O_NOCTTY, 0, &why)
                          : FileHandle();
    struct stat status {};
    // The type is checked on the handle that was opened, not on the path, so the file that gets
    // edited is the file that was checked.
    if (fd && (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))) {
        why = QStringLiteral("it is not a regular file");
        fd.reset();
    }
    if (!fd)
        *reason = QStringLiteral("it cannot be opened for writing: ") + why;
    return fd;
}

} // namespace

EditedTables::EditedTables(QString packageNative) : path_(std::move(packageNative)) {}

EditedTables::EditedTables(std::shared_ptr<QTemporaryDir> folder, QString copyPath)
    : folder_(std::move(folder)), path_(std::move(copyPath))
{
}

EditedTables EditPackageThroughCopy(const QString& packageNative, const std::function<void(const QString&)>& edits,
                                    QString* note)
{
    note->clear();
    // The package is changed through this one handle, reached through its folder's: a
    // link of another account put in its place is not followed, and only a regular
    // file is read.
    QString reason;
    FileHandle fd = openPackage(packageNative, &reason);
    std::optional<CompoundFile> package = fd ? CompoundFile::Read(fd.get(), &reason) : std::nullopt;
    if (package) {
        // The shared pointer keeps the temporary folder, and with it the copy, alive for as long
        // as the returned EditedTables lives.
        auto folder = std::make_shared<QTemporaryDir>();
        const QString copy = editCopy(*package, edits, *folder, &reason);
        if (!copy.isEmpty())
            return EditedTables(std::move(folder), copy);
    }
    *note = QStringLiteral("The package %1 is edited in place (%2)").arg(packageNative, reason);
    // This fallback is also reached when the copy was made but failed its checks afterwards.
    edits(packageNative);
    return EditedTables(packageNative);
}

} // namespace tarn::setup
