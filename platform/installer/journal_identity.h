// Which file a roll-back journal means when it says a run made a name: the file's
// device and inode, written to the journal before the file takes the name. A roll-back
// removes the name only while it still stands for that file, so a file another process
// put at the name (before the run's file took it, or after) is never taken for the
// run's own. The file has a name of the run's own (in its journal folder, or beside
// the target) until it takes the target's: a file without any name is freed when its
// process dies, and the system may give its inode to the very next file made.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace tarn::installer {

struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
};

// The identity of the file open as `fd`; none when the system cannot tell it.
std::optional<FileIdentity> IdentityOf(int fd);
// As one journal field ("device:inode"), and back; none for a field that is not one.
QString IdentityField(const FileIdentity& identity);
std::optional<FileIdentity> ParseIdentityField(const QString& field);

// Whether `name` in the folder is that very file (a link at the name is not).
bool NameIsFile(int folderFd, const QByteArray& name, const FileIdentity& identity);

// Moves a file to a new name, never over a name that is taken: on a file system that
// cannot rename so, a second link (which never replaces either) and the old name
// removed. 0, or the system's error code.
int RenameWithoutReplacing(int fromFolderFd, const QByteArray& from, int toFolderFd, const QByteArray& to);

} // namespace tarn::installer
