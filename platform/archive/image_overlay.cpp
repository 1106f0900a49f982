/*
 * Finds and reads data stored after an ELF image by wiring QFile seeks and reads into
 * elfImageSize. imageSizeOf adapts an open file into a ReadAt. imageFileSize and readOverlay open
 * the file themselves, and readOverlay reads from the image's end to the file's end.
 * archiveLibraryPath asks the dynamic loader which file holds OpenListArchive.
 */
#include "platform/archive/image_overlay.h"

#include "platform/archive/archive_library.h"
#include "platform/archive/elf_image.h"
#include "platform/files/fresh_memory.h"

#include <QFile>

#include <dlfcn.h>

#include <cstdint>

namespace tarn::archive {

namespace {

std::optional<qint64> imageSizeOf(QFile& file)
{
    const qint64 fileSize = file.size();
    // An empty file, or one whose size cannot be told, has no image.
    if (fileSize <= 0)
        return std::nullopt;
    const ReadAt readAt = [&file](uint64_t offset, void* buffer, size_t count) {
        // Offsets above INT64_MAX cannot be given to seek, and a short read counts as a failure.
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
    // The length is 0 when the image fills the file, which gives empty data rather than none.
    const qint64 length = file.size() - *imageSize;
    if (length < 0)
        return std::nullopt;
    QByteArray overlay(length, Qt::Uninitialized);
    tarn::files::PrepareFreshMemory(overlay.constData(), overlay.size());
    if (file.read(overlay.data(), length) != length)
        return std::nullopt;
    return overlay;
}

QString archiveLibraryPath()
{
    Dl_info info {};
    // Fails when the loader cannot map the function's address to a loaded file.
    if (dladdr(reinterpret_cast<const void*>(&OpenListArchive), &info) == 0 || !info.dli_fname)
        return {};
    return QFile::decodeName(info.dli_fname);
}

} // namespace tarn::archive
