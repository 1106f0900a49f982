#include "setup/services/posix_acl.h"

#include <QFile>

#include <memory>

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>

namespace tarn::setup {

namespace {

struct AclFree {
    void operator()(acl_t acl) const { acl_free(acl); }
};
using Acl = std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree>;

bool isFolder(const QByteArray& path)
{
    struct stat st {};
    return lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isLink(const QByteArray& path)
{
    struct stat st {};
    return lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The list's entry of the account, or a new one.
acl_entry_t entryFor(acl_t& acl, const AclAccount& account)
{
    const acl_tag_t tag = account.kind == AclAccount::Kind::Others ? ACL_OTHER
        : account.kind == AclAccount::Kind::User                 ? ACL_USER
                                                                  : ACL_GROUP;
    acl_entry_t entry;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t found;
        if (acl_get_tag_type(entry, &found) != 0 || found != tag)
            continue;
        if (tag == ACL_OTHER)
            return entry;
        const auto* id = static_cast<const id_t*>(acl_get_qualifier(entry));
        const bool same = id && *id == account.id;
        acl_free(const_cast<id_t*>(id));
        if (same)
            return entry;
    }
    if (acl_create_entry(&acl, &entry) != 0 || acl_set_tag_type(entry, tag) != 0)
        return nullptr;
    if (tag != ACL_OTHER && acl_set_qualifier(entry, &account.id) != 0)
        return nullptr;
    return entry;
}

bool grantIn(const QByteArray& path, acl_type_t type, const AclAccount& account, AclRights rights)
{
    acl_t acl = acl_get_file(path.constData(), type);
    if (acl && type == ACL_TYPE_DEFAULT && acl_entries(acl) == 0) {
        // A folder without a default list starts one from its own rights.
        acl_free(acl);
        acl = acl_get_file(path.constData(), ACL_TYPE_ACCESS);
    }
    if (!acl)
        return false;
    bool written = false;
    acl_permset_t permissions;
    if (acl_entry_t entry = entryFor(acl, account); entry && acl_get_permset(entry, &permissions) == 0) {
        acl_clear_perms(permissions);
        acl_add_perm(permissions, ACL_READ);
        acl_add_perm(permissions, ACL_EXECUTE);
        if (rights == AclRights::Full && account.kind != AclAccount::Kind::Others)
            acl_add_perm(permissions, ACL_WRITE);
        written = acl_set_permset(entry, permissions) == 0 && acl_calc_mask(&acl) == 0 && acl_valid(acl) == 0
            && acl_set_file(path.constData(), type, acl) == 0;
    }
    acl_free(acl);
    return written;
}

} // namespace

bool GrantAclRights(const QString& nativePath, const AclAccount& account, AclRights rights)
{
    const QByteArray path = QFile::encodeName(nativePath);
    if (isLink(path))
        return false; // the link's target is not what the script named
    if (!grantIn(path, ACL_TYPE_ACCESS, account, rights))
        return false;
    return !isFolder(path) || grantIn(path, ACL_TYPE_DEFAULT, account, rights);
}

bool EmptyAcl(const QString& nativePath)
{
    const QByteArray path = QFile::encodeName(nativePath);
    if (isLink(path))
        return false;
    Acl acl(acl_from_mode(0));
    if (!acl || acl_set_file(path.constData(), ACL_TYPE_ACCESS, acl.get()) != 0)
        return false;
    return !isFolder(path) || acl_delete_def_file(path.constData()) == 0;
}

bool RemoveExtendedAcl(const QString& nativePath)
{
    const QByteArray path = QFile::encodeName(nativePath);
    struct stat st {};
    if (lstat(path.constData(), &st) != 0 || S_ISLNK(st.st_mode))
        return false;
    Acl acl(acl_from_mode(st.st_mode & 0777));
    if (!acl || acl_set_file(path.constData(), ACL_TYPE_ACCESS, acl.get()) != 0)
        return false;
    return !S_ISDIR(st.st_mode) || acl_delete_def_file(path.constData()) == 0;
}

} // namespace tarn::setup
