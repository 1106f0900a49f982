// Access rights of files and folders through POSIX access-control lists: the few
// changes the access-control command makes, each written back at once.
#pragma once

#include <QString>

#include <sys/types.h>

namespace tarn::setup {

struct AclAccount {
    enum class Kind { Others, User, Group };
    Kind kind = Kind::Others;
    uid_t id = 0; // user or group id; unused for others
};

enum class AclRights { ReadExecute, Full };

// Each change works on the file or folder opened once at its name; a link there, or
// anything but a file or folder, is refused: false, with the reason in *why when given.
//
// Replaces the account's entry with one granting the rights; on a folder the same
// entry goes into its default list, so what is made inside inherits it. Others never
// get write access: a folder or file open for writing to every account is not made.
// Every other entry keeps no more than it had in effect; a folder's first default
// list gives owner, group and others what the umask would have given them.
bool GrantAclRights(const QString& nativePath, const AclAccount& account, AclRights rights, QString* why = nullptr);
// No account keeps access granted by the list: owner, group and others get none and
// every named entry goes (the owner can still change the rights).
bool EmptyAcl(const QString& nativePath, QString* why = nullptr);
// The extended entries go, leaving the plain owner, group and others rights (the
// group's within the old mask).
bool RemoveExtendedAcl(const QString& nativePath, QString* why = nullptr);

} // namespace tarn::setup
