// Files written whole or not at all: the new content goes to a temporary file beside
// the target and replaces it only when every byte is on disk. Files read whole only
// when they are plain files of a size their format can have.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

namespace tarn::files {

// Who may read the written file: the usual rights (those of the old file, else the
// umask's), or the owner alone for a file that holds a secret (from its first byte on).
enum class FileAccess { Usual, OwnerOnly };

// False with `error` set when the file could not be written; the old file (if any) is
// then left as it was. Only a regular file is replaced: a target that is, or whose
// link leads to, a device, a pipe, a folder or nothing at all is refused, so a planted
// link cannot turn the write onto something else. The running account's own link to a
// regular file is written through and stays a link, as editors do; another account's
// link is refused (see whole_file_in_folder.h). A path below the machine root goes
// through paths::WriteWholeFileAt instead, which reaches its folder from the root's
// handle.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                    FileAccess access = FileAccess::Usual);

// Makes the file anew and opens `file` on it for writing, with the rights in `mode`
// (as open(2) takes them) from its first byte on: never a file that exists already,
// never through a link at its name. False with `error` set otherwise.
bool CreateNewFile(QFile& file, const QString& path, int mode, QString* error = nullptr);

// The whole file, or nothing with `error` set. A file that is not a regular file (a
// device, a pipe, a folder) or holds more than `sizeLimit` bytes is refused before
// anything is read, so no reader hangs on a pipe or fills memory from a huge file.
// Each format names its own limit beside its reader.
std::optional<QByteArray> ReadWholeFile(const QString& path, qint64 sizeLimit, QString* error = nullptr);
// The same for a file already open (from its current place on), as a folder handle's
// walk opens one.
std::optional<QByteArray> ReadWholeOpenFile(int fd, qint64 sizeLimit, QString* error = nullptr);

// The texts of the two refusals (the reason only; callers say which file).
QString NotARegularFileText();
QString FileTooLargeText(qint64 sizeLimit);

} // namespace tarn::files
