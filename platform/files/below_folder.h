// Paths below a folder that another account may change, reached from the folder's
// handle one name at a time. Whoever owns such a folder (a user's machine root, into
// which an administrator installs) may turn any name in it into a link at any moment:
// a path is never looked up by the system as a whole, and a link is followed only when
// the running account made it (a program folder moved to another disk in one's own
// machine root keeps working). The answer is a handle, never a name to open again.
#pragma once

#include "platform/files/file_handle.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

namespace tarn::files {

// The folder that holds a path's last name, opened through handles, and that name.
struct PlaceBelow {
    FileHandle folder;
    QByteArray name;
};

enum class MissingFolders { Refuse, Make };

// Reaches `relative` ("drive_c/Program Files/x/readme.txt", parts separated by '/')
// from the folder `rootFd`. Refused, with `why` naming the path and the reason, for an
// empty path, an empty, "." or ".." part, a NUL, a link on the way that the running
// account does not own, a part that is no folder, and any failure of the system. With
// MissingFolders::Make the missing folders on the way are made (the umask's share of
// 0777), and `made` (when given) receives each one made, as a path like `relative`,
// outermost first. The last name is neither opened nor checked.
std::optional<PlaceBelow> ReachBelow(int rootFd, const QString& relative, MissingFolders missing, QString* why,
                                     QStringList* made = nullptr);

// The folder `relative` itself, reached as ReachBelow() reaches its parent; the last
// name too is followed only when it is a folder or the running account's own link.
// An empty `relative` opens the root folder again.
FileHandle OpenFolderBelow(int rootFd, const QString& relative, MissingFolders missing, QString* why,
                           QStringList* made = nullptr);

// The folder and name that the entry `name` of `folderFd` stands for: itself, or where
// the running account's own link at it leads (by the rule above, link after link).
// Refused, with `why` set, for another account's link and a link that ends in a
// folder. What stands at the answer is not checked: it may be missing.
std::optional<PlaceBelow> FinalPlaceInFolder(int folderFd, const QByteArray& name, QString* why);

// Opens the file `name` of `folderFd` with `flags` (open(2)'s, O_NOFOLLOW and
// O_CLOEXEC added) and `mode`; a link at the name is followed, by the same rule,
// only when the running account owns it. Invalid with `why` set otherwise.
FileHandle OpenInFolder(int folderFd, const QByteArray& name, int flags, mode_t mode, QString* why);

// Why a link of the account `owner` (not the running one) is not followed.
QString ForeignLinkText(uid_t owner);

// The system's text for an error number.
QString SystemErrorText(int code);

} // namespace tarn::files
