#include "platform/archive/image_overlay.h"

#include "platform/archive/archive_library.h"
#include "platform/archive/elf_image.h"

#include <QFile>
#include <QSaveFile>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>

namespace tarn::archive {

namespace {

constexpr qint64 kCopyChunk = 256 * 1024;

std::optional<qint64> imageSizeOf(QFile& file)
{
    const qint64 fileSize = file.size();
    if (fileSize <= 0)
        return std::nullopt;
    const ReadAt readAt = [&file](uint64_t offset, void* buffer, size_t count) {
        if (offset > static_cast<uint64_t>(INT64_MAX) || !file.seek(static_cast<qint64>(offset)))
            return false;
        return file.read(static_cast<char*>(buffer), static_cast<qint64>(count)) == static_cast<qint64>(count);
    };
    const std::optional<uint64_t> size = elfImageSize(readAt, static_cast<uint64_t>(fileSize));
    if (!size)
        return std::nullopt;
    return static_cast<qint64>(*size);
}

} // namespace

std::optional<qint64> imageFileSize(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return imageSizeOf(file);
}

std::optional<QByteArray> readOverlay(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<qint64> imageSize = imageSizeOf(file);
    if (!imageSize || !file.seek(*imageSize))
        return std::nullopt;
    const qint64 length = file.size() - *imageSize;
    QByteArray overlay = file.read(length);
    if (overlay.size() != length)
        return std::nullopt;
    return overlay;
}

bool copyOverlayToFile(const QString& source, const QString& target)
{
    QFile file(source);
    if (source.isEmpty() || target.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    const std::optional<qint64> imageSize = imageSizeOf(file);
    if (!imageSize || file.size() == *imageSize || !file.seek(*imageSize))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    for (qint64 left = file.size() - *imageSize; left > 0;) {
        const QByteArray chunk = file.read(std::min(left, kCopyChunk));
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return false;
        }
        left -= chunk.size();
    }
    // commit() does not look at how the last flush went: check it while the old file
    // can still be kept.
    if (!out.flush()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

QString archiveLibraryPath()
{
    Dl_info info {};
    if (dladdr(reinterpret_cast<const void*>(&OpenListArchive), &info) == 0 || !info.dli_fname)
        return {};
    return QFile::decodeName(info.dli_fname);
}

} // namespace tarn::archive
