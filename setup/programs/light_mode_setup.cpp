#include "setup/programs/light_mode_setup.h"

#include "platform/archive/image_overlay.h"
#include "platform/files/below_folder.h"
#include "platform/files/positional_io.h"
#include "platform/files/whole_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::setup {

namespace {

using Replace = ScriptFolder::Replace;

constexpr std::uint64_t kProgramCopyChunk = 256 * 1024;

QByteArray builtName(const ScriptFolder& folder)
{
    return folder.fileName() + ".to";
}

QByteArray keptName(const ScriptFolder& folder)
{
    return folder.fileName() + ".nox";
}

bool refused(QString* why, const QString& path, const QString& reason)
{
    if (why)
        *why = path + QStringLiteral(": ") + reason;
    return false;
}

// Copies the first `count` bytes of `from` into `to` at `at`; errno set on failure.
bool copyStart(int from, std::uint64_t count, int to, std::uint64_t at)
{
    QByteArray chunk(static_cast<qsizetype>(std::min(count, kProgramCopyChunk)), Qt::Uninitialized);
    for (std::uint64_t done = 0; done < count;) {
        const std::uint64_t piece = std::min(count - done, kProgramCopyChunk);
        if (!tarn::files::ReadFullyAt(from, done, chunk.data(), piece)
            || !tarn::files::WriteFullyAt(to, at + done, chunk.data(), piece))
            return false;
        done += piece;
    }
    return true;
}

// file + ".to": the program's image followed by the script. The file is made anew
// (never through a link or over a file someone put there) and may run, for its owner
// alone, only once it is whole; a half-written program goes again.
bool writeProgram(const ScriptFolder& folder, const QString& setupProgram, QString* why)
{
    const tarn::files::FileHandle script = folder.OpenForReading(folder.fileName(), why);
    if (!script)
        return false;
    struct stat scriptStatus {};
    if (::fstat(script.get(), &scriptStatus) != 0 || !S_ISREG(scriptStatus.st_mode))
        return refused(why, folder.pathOf(folder.fileName()), tarn::files::NotARegularFileText());
    const std::optional<qint64> imageSize = tarn::archive::imageFileSize(setupProgram);
    const tarn::files::FileHandle image(::open(QFile::encodeName(setupProgram).constData(), O_RDONLY | O_CLOEXEC));
    if (!imageSize || !image)
        return refused(why, setupProgram, QStringLiteral("the setup program's image cannot be read"));
    const QByteArray built = builtName(folder);
    const tarn::files::FileHandle out = folder.Create(built, 0600, why);
    if (!out)
        return false;
    const auto size = static_cast<std::uint64_t>(*imageSize);
    if (copyStart(image.get(), size, out.get(), 0)
        && copyStart(script.get(), static_cast<std::uint64_t>(scriptStatus.st_size), out.get(), size)
        && ::fsync(out.get()) == 0 && ::fchmod(out.get(), 0700) == 0)
        return true;
    const QString reason = tarn::files::SystemErrorText(errno);
    folder.Delete(built, nullptr);
    return refused(why, folder.pathOf(built), reason);
}

} // namespace

std::optional<LightModeProgram> LightModeProgram::Build(const QString& scriptFile, const QString& setupProgram,
                                                        QString* why)
{
    std::optional<ScriptFolder> folder = ScriptFolder::Holding(scriptFile, why);
    if (!folder || !writeProgram(*folder, setupProgram, why))
        return std::nullopt;
    const QByteArray name = folder->fileName();
    const QByteArray built = builtName(*folder);
    const QByteArray kept = keptName(*folder);
    // A ".nox" file already there may be the only copy of an earlier script: it stays.
    if (!folder->Rename(name, kept, Replace::Never, why)) {
        folder->Delete(built, nullptr);
        return std::nullopt;
    }
    if (!folder->Rename(built, name, Replace::Never, why)) {
        folder->Rename(kept, name, Replace::Never, nullptr);
        folder->Delete(built, nullptr);
        return std::nullopt;
    }
    return LightModeProgram(std::move(*folder));
}

bool LightModeProgram::Restore(QString* why) const
{
    // The script takes its name back over the built program in one step: its name never
    // stands empty, and without the kept copy the program stays where it is.
    return folder_.Rename(keptName(folder_), folder_.fileName(), Replace::Existing, why);
}

} // namespace tarn::setup
