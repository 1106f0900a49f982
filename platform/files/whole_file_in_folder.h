// Files below a folder that another account may change, read and written whole through
// the folder's handle (below_folder.h): the file a name stands for is reached without
// following that account's links, and a new content replaces the old one by a rename
// inside the same folder, so nobody ever sees half of it.
#pragma once

#include "platform/files/whole_file.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/stat.h>

namespace tarn::files {

// The whole file `name` of `folderFd` (the running account's own link at the name
// followed), as ReadWholeFile() reads one. nullopt with `why` set otherwise; `missing`
// tells a name where nothing stands.
std::optional<QByteArray> ReadWholeFileInFolder(int folderFd, const QByteArray& name, qint64 sizeLimit, QString* why,
                                                bool* missing = nullptr);

// Gives the new file `fd` the owner, group and mode of the file `old` it replaces: an
// edit by an administrator leaves a user's file that user's, readable as before. The
// system's reason when it cannot.
std::optional<QString> TakeOwnerAndMode(int fd, const struct stat& old);

// Writes the file `name` of `folderFd` whole or not at all: the bytes go to a temporary
// file beside it, which takes the old file's owner, group and mode before it takes the
// name (a new file gets the umask's share of 0666). A running account's own link at the
// name is written through and stays; another account's link, and anything but a
// regular file, is refused. False with `why` set, the old file left as it was. With
// FileAccess::OwnerOnly the file is readable by its owner alone from its first byte on
// (it still takes the old file's owner and group).
bool WriteWholeFileInFolder(int folderFd, const QByteArray& name, const QByteArray& bytes, QString* why,
                            FileAccess access = FileAccess::Usual);

} // namespace tarn::files
