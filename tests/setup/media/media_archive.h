// Test helper: 7z archives as web media blocks ship them, written with libarchive.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace tarn::setup::testing {

// A 7z archive with the given files (paths with "/"); an empty map gives an empty archive.
QByteArray SevenZipArchive(const QMap<QString, QByteArray>& files);
// Incompressible bytes, the same for the same seed.
QByteArray NoiseBytes(qsizetype size, quint32 seed = 27);

} // namespace tarn::setup::testing
