#include "setup/services/posix_acl.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::setup {

namespace {

struct AclFree {
    void operator()(acl_t acl) const { acl_free(acl); }
};
using Acl = std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree>;

// The file or folder the script named, opened once without following a link at its
// name. An account that may write in its folder could swap the name for a link at
// any moment; every change goes to what was opened, through the descriptor's own
// entry in /proc (an O_PATH descriptor needs no read right, so owners of a file they
// cannot read still change its list).
class AclObject {
public:
    explicit AclObject(const QString& nativePath)
        : fd_(::open(QFile::encodeName(nativePath).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC))
    {
        if (fd_ >= 0 && ::fstat(fd_, &status_) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
        openError_ = fd_ < 0 ? errno : 0;
        handlePath_ = "/proc/self/fd/" + QByteArray::number(fd_);
    }
    ~AclObject()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    AclObject(const AclObject&) = delete;
    AclObject& operator=(const AclObject&) = delete;

    // Only files and folders carry the lists this command sets: a link, a device or a
    // pipe is left alone.
    bool usable() const { return fd_ >= 0 && (S_ISREG(status_.st_mode) || S_ISDIR(status_.st_mode)); }
    bool isFolder() const { return S_ISDIR(status_.st_mode); }
    // Why the object is not usable.
    QString refusal() const
    {
        if (fd_ < 0)
            return QString::fromLocal8Bit(std::strerror(openError_));
        return S_ISLNK(status_.st_mode) ? QStringLiteral("it is a link, which is never followed")
                                        : QStringLiteral("it is neither a file nor a folder");
    }

    Acl get(acl_type_t type) const { return Acl(acl_get_file(handlePath_.constData(), type)); }
    bool set(acl_type_t type, acl_t acl) const { return acl_set_file(handlePath_.constData(), type, acl) == 0; }
    bool deleteDefault() const { return acl_delete_def_file(handlePath_.constData()) == 0; }

private:
    int fd_ = -1;
    int openError_ = 0;
    struct stat status_ {};
    QByteArray handlePath_;
};

acl_tag_t tagOf(const AclAccount& account)
{
    return account.kind == AclAccount::Kind::Others ? ACL_OTHER
        : account.kind == AclAccount::Kind::User    ? ACL_USER
                                                    : ACL_GROUP;
}

bool isEntryOf(acl_entry_t entry, const AclAccount& account)
{
    acl_tag_t found;
    if (acl_get_tag_type(entry, &found) != 0 || found != tagOf(account))
        return false;
    if (found == ACL_OTHER)
        return true;
    const auto* id = static_cast<const id_t*>(acl_get_qualifier(entry));
    const bool same = id && *id == account.id;
    acl_free(const_cast<id_t*>(id));
    return same;
}

// The list's entry of the account, or a new one.
acl_entry_t entryFor(acl_t& acl, const AclAccount& account)
{
    acl_entry_t entry;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY)
        if (isEntryOf(entry, account))
            return entry;
    const acl_tag_t tag = tagOf(account);
    if (acl_create_entry(&acl, &entry) != 0 || acl_set_tag_type(entry, tag) != 0)
        return nullptr;
    if (tag != ACL_OTHER && acl_set_qualifier(entry, &account.id) != 0)
        return nullptr;
    return entry;
}

bool hasPermission(acl_permset_t permissions, acl_perm_t permission)
{
    return acl_get_perm(permissions, permission) == 1;
}

// The mask bounds every named entry and the owning group. Recomputing it for the
// granted entry must not hand the others rights the old mask withheld, so each of them
// first keeps only what it had in effect.
bool keepEffectiveRights(acl_t acl, const AclAccount& granted)
{
    acl_entry_t entry;
    acl_permset_t mask = nullptr;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag;
        if (acl_get_tag_type(entry, &tag) == 0 && tag == ACL_MASK && acl_get_permset(entry, &mask) != 0)
            return false;
    }
    if (!mask)
        return true; // no named entries yet: the owning group's rights were in full effect
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag;
        if (acl_get_tag_type(entry, &tag) != 0)
            return false;
        if ((tag != ACL_USER && tag != ACL_GROUP && tag != ACL_GROUP_OBJ) || isEntryOf(entry, granted))
            continue;
        acl_permset_t permissions;
        if (acl_get_permset(entry, &permissions) != 0)
            return false;
        for (acl_perm_t permission : {ACL_READ, ACL_WRITE, ACL_EXECUTE})
            if (!hasPermission(mask, permission))
                acl_delete_perm(permissions, permission);
        if (acl_set_permset(entry, permissions) != 0)
            return false;
    }
    return true;
}

mode_t processUmask()
{
    // Read without setting it: umask() itself would change it for every thread.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return static_cast<mode_t>(mask & 0777);
        }
    }
    return 077; // unknown: the narrowest guess grants nothing by accident
}

// A folder's first default list: the owner, group and others get what the umask would
// have given files made there, so only the granted entry widens anything.
Acl firstDefaultList()
{
    return Acl(acl_from_mode(0777 & ~processUmask()));
}

bool grantIn(const AclObject& object, acl_type_t type, const AclAccount& account, AclRights rights)
{
    Acl acl = object.get(type);
    if (acl && type == ACL_TYPE_DEFAULT && acl_entries(acl.get()) == 0)
        acl = firstDefaultList();
    if (!acl || !keepEffectiveRights(acl.get(), account))
        return false;
    acl_t raw = acl.release();
    bool written = false;
    acl_permset_t permissions;
    if (acl_entry_t entry = entryFor(raw, account); entry && acl_get_permset(entry, &permissions) == 0) {
        acl_clear_perms(permissions);
        acl_add_perm(permissions, ACL_READ);
        acl_add_perm(permissions, ACL_EXECUTE);
        if (rights == AclRights::Full && account.kind != AclAccount::Kind::Others)
            acl_add_perm(permissions, ACL_WRITE);
        written = acl_set_permset(entry, permissions) == 0 && acl_calc_mask(&raw) == 0 && acl_valid(raw) == 0
            && object.set(type, raw);
    }
    acl_free(raw);
    return written;
}

// The owner, group and others rights the list gives in effect: the group's own entry
// within the mask (the mode's group bits show the mask, which may be wider).
std::optional<mode_t> plainMode(acl_t acl)
{
    mode_t user = 0, group = 0, other = 0, mask = 07;
    acl_entry_t entry;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag;
        acl_permset_t permissions;
        if (acl_get_tag_type(entry, &tag) != 0 || acl_get_permset(entry, &permissions) != 0)
            return std::nullopt;
        const mode_t bits = (hasPermission(permissions, ACL_READ) ? 4 : 0)
            | (hasPermission(permissions, ACL_WRITE) ? 2 : 0) | (hasPermission(permissions, ACL_EXECUTE) ? 1 : 0);
        switch (tag) {
        case ACL_USER_OBJ: user = bits; break;
        case ACL_GROUP_OBJ: group = bits; break;
        case ACL_OTHER: other = bits; break;
        case ACL_MASK: mask = bits; break;
        default: break;
        }
    }
    return user << 6 | (group & mask) << 3 | other;
}

// False with the reason in *why (when given): the object's refusal, else the system's
// error of the step that failed.
bool refused(const AclObject& object, QString* why)
{
    if (why)
        *why = object.usable() ? QString::fromLocal8Bit(std::strerror(errno)) : object.refusal();
    return false;
}

} // namespace

bool GrantAclRights(const QString& nativePath, const AclAccount& account, AclRights rights, QString* why)
{
    const AclObject object(nativePath);
    if (!object.usable() || !grantIn(object, ACL_TYPE_ACCESS, account, rights)
        || (object.isFolder() && !grantIn(object, ACL_TYPE_DEFAULT, account, rights)))
        return refused(object, why);
    return true;
}

bool EmptyAcl(const QString& nativePath, QString* why)
{
    const AclObject object(nativePath);
    const Acl acl(acl_from_mode(0));
    if (!object.usable() || !acl || !object.set(ACL_TYPE_ACCESS, acl.get())
        || (object.isFolder() && !object.deleteDefault()))
        return refused(object, why);
    return true;
}

bool RemoveExtendedAcl(const QString& nativePath, QString* why)
{
    const AclObject object(nativePath);
    if (!object.usable())
        return refused(object, why);
    const Acl current = object.get(ACL_TYPE_ACCESS);
    const std::optional<mode_t> plain = current ? plainMode(current.get()) : std::nullopt;
    const Acl acl(plain ? acl_from_mode(*plain) : nullptr);
    if (!acl || !object.set(ACL_TYPE_ACCESS, acl.get()) || (object.isFolder() && !object.deleteDefault()))
        return refused(object, why);
    return true;
}

} // namespace tarn::setup
