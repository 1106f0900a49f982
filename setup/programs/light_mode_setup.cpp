#include "setup/programs/light_mode_setup.h"

#include "platform/archive/image_overlay.h"
#include "platform/files/whole_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <unistd.h>

namespace tarn::setup {

namespace {

constexpr qint64 kCopyChunk = 256 * 1024;

bool copyBytes(QFile& from, qint64 count, QFile& to)
{
    while (count > 0) {
        const QByteArray chunk = from.read(std::min(count, kCopyChunk));
        if (chunk.isEmpty() || to.write(chunk) != chunk.size())
            return false;
        count -= chunk.size();
    }
    return true;
}

// file + ".to": the program's image followed by the script. The file is made anew
// (never through a link or over a file someone put there) and runs for its owner
// alone; a half-written program goes again.
bool writeProgram(const QString& target, const QString& setupProgram, const QString& scriptFile)
{
    const std::optional<qint64> imageSize = tarn::archive::imageFileSize(setupProgram);
    QFile image(setupProgram);
    QFile script(scriptFile);
    if (!imageSize || !image.open(QIODevice::ReadOnly) || !script.open(QIODevice::ReadOnly))
        return false;
    QFile out;
    if (!tarn::files::CreateNewFile(out, target, 0700))
        return false;
    const bool written = copyBytes(image, *imageSize, out) && copyBytes(script, script.size(), out) && out.flush()
        && ::fsync(out.handle()) == 0;
    out.close();
    if (!written)
        QFile::remove(target);
    return written;
}

} // namespace

bool AttachScriptToStub(const QString& scriptFile, const QString& setupProgram)
{
    const QString built = scriptFile + QStringLiteral(".to");
    const QString kept = scriptFile + QStringLiteral(".nox");
    const QFileInfo info(scriptFile);
    if (scriptFile.isEmpty() || !info.isFile() || QFileInfo::exists(kept))
        return false;
    if (!writeProgram(built, setupProgram, scriptFile))
        return false;
    if (!QFile::rename(scriptFile, kept)) {
        QFile::remove(built);
        return false;
    }
    if (!QFile::rename(built, scriptFile)) {
        QFile::rename(kept, scriptFile);
        QFile::remove(built);
        return false;
    }
    return true;
}

void DetachScriptFromStub(const QString& scriptFile)
{
    const QString kept = scriptFile + QStringLiteral(".nox");
    if (!QFileInfo::exists(kept))
        return; // never delete a script that has no copy to come back
    QFile::remove(scriptFile);
    QFile::rename(kept, scriptFile);
}

} // namespace tarn::setup
