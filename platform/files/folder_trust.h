// Who besides its owner may change what a file or folder holds: the one rule that both
// the walk to the machine root and the check of what a run as root starts go by; and
// how their reasons name the owner.
#pragma once

#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

namespace tarn::files {

// Whether accounts other than the owner may write the entry: its group's write bit
// counts too, as does an access list, which shows in the group bits.
inline bool OthersMayWrite(const struct stat& entry)
{
    return (entry.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Whether accounts other than a folder's owner may replace the names in it: they may when
// they may write it, unless its sticky bit keeps each name to the name's own owner (as
// /tmp), so that only whoever owns the next name on the way can change where it leads.
inline bool OthersMayReplaceNamesIn(const struct stat& folder)
{
    return OthersMayWrite(folder) && (folder.st_mode & S_ISVTX) == 0;
}

// Who besides its owner may write the entry, as a reason names them: every account, or
// the members of its group, named as they are now (a group whose only member is the
// owner, as a user's own group, is called so), and whoever is added to it later, which
// is why a group's write access counts whoever its members are; or those an access list
// lets write. `fd` is a handle of the entry, for its access list (-1: not looked at).
// Empty when no one may.
QString WhoElseMayWrite(int fd, const struct stat& entry);

// The account's login name, or its number when it has none; what a reason tells a user
// to run a program as.
QString AccountName(uid_t uid);

// The account as a reason names an owner: "name (uid N)", or "uid N" when it has no name.
QString AccountText(uid_t uid);

} // namespace tarn::files
