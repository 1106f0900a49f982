// What already stands below a folder that another account may change, seen through its
// handle by the rule of below_folder.h: how far a path of folders exists, and whether
// a name is a link that this account may not follow, replace or remove.
#pragma once

#include "platform/files/file_handle.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <sys/stat.h>

namespace tarn::files {

// The deepest folder on the way to the folder `relative` that exists, and the names
// below it that do not exist yet (outermost first): what making the folder makes.
// Refused, with `why` naming the path and the reason, as OpenFolderBelow() refuses (a
// link of another account, a part that is no folder, ...); a missing part is no fault.
struct ExistingPart {
    FileHandle folder;
    QList<QByteArray> missing;
};
std::optional<ExistingPart> ReachExistingPart(int rootFd, const QString& relative, QString* why);

// The names in the open folder, "." and ".." left out; empty when it cannot be read, and
// then `failure` (when given) receives the error number. Read from a position of its own:
// a copy of a handle (as the machine root's held handle is handed out) shares the
// original's, which the first listing would leave at the end.
QList<QByteArray> NamesIn(int folderFd, int* failure = nullptr);

// Why the entry `name` of the folder may not be replaced or removed: it is a link that
// another account owns (replacing what it stands for would follow it in effect, and the
// link itself is that account's). Empty when it may, also when nothing is there.
QString WhyNameIsForeignLink(int folderFd, const QByteArray& name);
// The same judged from what a look at the entry (not following a link) found.
QString WhyEntryIsForeignLink(const struct stat& entry);

} // namespace tarn::files
