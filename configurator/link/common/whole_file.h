// Files written whole or not at all: the new content goes to a temporary file beside
// the target and replaces it only when every byte is on disk.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarn::link {

// False with `error` set when the file could not be written; the old file (if any) is
// then left as it was.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The whole file, or nothing with `error` set.
std::optional<QByteArray> ReadWholeFile(const QString& path, QString* error = nullptr);

} // namespace tarn::link
