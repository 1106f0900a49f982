// Data carried behind an executable's image: the archive library carries the
// language file there, the setup program its install script. The loader ignores
// those bytes, so the files still load and run.
#pragma once

#include "platform/archive/vaq_export.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarn::archive {

// The bytes the ELF image occupies at the start of the file (see elf_image.h).
// Empty when the file cannot be read or is no whole ELF file.
VAQ_EXPORT std::optional<qint64> imageFileSize(const QString& path);

// The bytes behind the image: empty data when nothing follows it, no value when
// the file cannot be read or is no whole ELF file.
VAQ_EXPORT std::optional<QByteArray> readOverlay(const QString& path);

// The file this library was loaded from, which holds the language file.
VAQ_EXPORT QString archiveLibraryPath();

} // namespace tarn::archive
