#include "setup/fileutil/script_file_access.h"

#include "platform/files/below_folder.h"
#include "platform/files/existing_below.h"
#include "platform/files/whole_file.h"
#include "platform/files/whole_file_in_folder.h"
#include "platform/paths/machine_root_access.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::setup {

namespace {

using tarn::files::MissingFolders;

bool failed(QString* why, const QString& native, const QString& reason)
{
    if (why)
        *why = native + QStringLiteral(": ") + reason;
    return false;
}

bool deleteInMachineRoot(const QString& native, QString* why)
{
    std::optional<tarn::files::PlaceBelow> place = tarn::paths::ReachInMachineRoot(native, MissingFolders::Refuse, why);
    if (!place)
        return false;
    const int folder = place->folder.get();
    const char* name = place->name.constData();
    struct stat status {};
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || failed(why, native, tarn::files::SystemErrorText(errno));
    // Another account's link is that account's to remove.
    if (const QString foreign = tarn::files::WhyNameIsForeignLink(folder, place->name); !foreign.isEmpty())
        return failed(why, native, foreign);
    if (::unlinkat(folder, name, S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) != 0)
        return failed(why, native, tarn::files::SystemErrorText(errno));
    return true;
}

} // namespace

bool InsideMachineRoot(const QString& native)
{
    return !tarn::paths::PathBelowMachineRoot(native).isEmpty();
}

tarn::files::FileHandle OpenScriptFolder(const QString& native, QString* why)
{
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    tarn::files::FileHandle folder;
    if (!InsideMachineRoot(native)) {
        folder = tarn::files::FileHandle(::open(QFile::encodeName(native).constData(), kFlags));
    } else if (std::optional<tarn::files::PlaceBelow> place =
                   tarn::paths::ReachInMachineRoot(native, MissingFolders::Refuse, why)) {
        if (const QString foreign = tarn::files::WhyNameIsForeignLink(place->folder.get(), place->name); !foreign.isEmpty()) {
            failed(why, native, foreign);
            return {};
        }
        folder = tarn::files::FileHandle(::openat(place->folder.get(), place->name.constData(), kFlags));
    } else {
        return {};
    }
    if (!folder)
        failed(why, native, errno == ELOOP ? QStringLiteral("it is a link, and a tree is emptied only from a real folder")
                                           : tarn::files::SystemErrorText(errno));
    return folder;
}

std::optional<QByteArray> ReadScriptFile(const QString& native, qint64 sizeLimit, QString* why, bool* missing)
{
    if (missing)
        *missing = false;
    QString reason;
    std::optional<QByteArray> bytes;
    if (!InsideMachineRoot(native)) {
        bytes = tarn::files::ReadWholeFile(native, sizeLimit, &reason);
        struct stat status {};
        if (!bytes && missing)
            *missing = ::lstat(QFile::encodeName(native).constData(), &status) != 0 && errno == ENOENT;
    } else if (std::optional<tarn::files::PlaceBelow> place =
                   tarn::paths::ReachInMachineRoot(native, MissingFolders::Refuse, why)) {
        bytes = tarn::files::ReadWholeFileInFolder(place->folder.get(), place->name, sizeLimit, &reason, missing);
    } else {
        return std::nullopt; // `why` names the path already
    }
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
    if (InsideMachineRoot(native))
        return deleteInMachineRoot(native, why);
    const QByteArray encoded = QFile::encodeName(native);
    struct stat status {};
    if (::lstat(encoded.constData(), &status) != 0)
        return errno == ENOENT || failed(why, native, tarn::files::SystemErrorText(errno));
    if ((S_ISDIR(status.st_mode) ? ::rmdir(encoded.constData()) : ::unlink(encoded.constData())) != 0)
        return failed(why, native, tarn::files::SystemErrorText(errno));
    return true;
}

} // namespace tarn::setup
