// Text files that install scripts read and write: Windows-1252 text whose lines end in
// CR LF, LF or CR when read, and in CR LF when written.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tarn::setup {

// A file larger than this is not loaded whole.
inline constexpr qint64 kMaxTextFileBytes = 16 * 1024 * 1024;

// The file's contents through the one whole-file reader (a regular file within the
// size limit); nullopt for anything else that exists (a folder, a device, a pipe, a
// file that cannot be read, a path through another account's link in the machine
// root), with `why` naming the path and the reason. missing tells a file that is not
// there at all.
std::optional<QByteArray> ReadTextFileBytes(const QString& nativeFile, qint64 limit, bool* missing = nullptr,
                                            QString* why = nullptr);

QStringList SplitAnsiLines(const QByteArray& bytes);

// Each line followed by CR LF, written whole or not at all; false, with `why` naming the
// path and the reason, when a line holds a character Windows-1252 cannot store or the
// file cannot be written.
bool SaveAnsiLines(const QString& nativeFile, const QStringList& lines, QString* why = nullptr);

// A regular file of at most kMaxTextFileBytes, read whole and open for reading line by
// line; null, with the reason in `error`, for anything else.
std::unique_ptr<QIODevice> OpenTextForReading(const QString& nativeFile, QString* error = nullptr);
// The next line without its line end.
QString ReadAnsiLine(QIODevice& file);

} // namespace tarn::setup
