// How this process makes a folder: with the mode it asks for, whatever the umask or an
// access list of the folder above says. A umask of 002 would leave the folder writable by
// its group, and a default access list above (setfacl -d -m u:ann:rwx) would hand the new
// folder that list's entries and pass them on to all made inside it; either lets another
// account put its own names in a folder this run then trusts.
#pragma once

#include "platform/files/file_handle.h"

#include <QString>

#include <sys/types.h>

namespace tarn::files {

// Makes the folder `name` in the folder held by `parentFd` (mkdirat(2)), then sets on
// the new folder's own handle: no access list and no default access list (both removed,
// so that its mode alone says who may do what, and nothing made inside it later inherits
// an entry), and exactly `mode` (0755, or 0700 for a private folder). Returns as
// mkdirat(2) does: 0, or -1 with errno set (EEXIST: something stands at the name, and is
// left as it is). A folder that cannot be given its mode is removed again.
int MakeFolderAt(int parentFd, const char* name, mode_t mode);

// The same, keeping the new folder's handle: the folder made and checked, never a name
// put at its place later, so that a caller that goes on in it need not open it again.
// Invalid, with errno set as MakeFolderAt() sets it, when it was not made.
FileHandle MakeHeldFolderAt(int parentFd, const char* name, mode_t mode);

// The mode of a folder made for what the running account installs, unpacks or keeps:
// 0755, or 0700 when the umask keeps what this process makes from other accounts (its
// bit for others' read or search set, as 077 and 027 have), so that a run for one
// account under such a umask stays that account's alone. Never more than 0755, whatever
// else the umask would allow (002 would add its group's write).
mode_t SharedFolderMode();

// Makes the folder at the absolute path and those missing above it, as `mkdir -p` does,
// each by MakeFolderAt() with `mode`; the folders that stand already are left as they
// are. For the desktop's and the account's own folders outside the machine root, which
// are reached by path as the desktop reaches them. False with errno set when a folder
// could not be made.
bool MakeFoldersOnPath(const QString& absolutePath, mode_t mode);

} // namespace tarn::files
