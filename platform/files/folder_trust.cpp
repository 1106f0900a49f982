#include "platform/files/folder_trust.h"

#include <QStringList>

#include <optional>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>

namespace tarn::files {

namespace {

// Asked of the account database in a way that holds while other threads ask too.
std::optional<QString> loginName(uid_t uid)
{
    passwd entry {};
    passwd* found = nullptr;
    char buffer[16384];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) != 0 || !found)
        return std::nullopt;
    return QString::fromLocal8Bit(found->pw_name);
}

// The names of the group's members: those it lists, and the accounts whose own group it
// is (the account database is walked for those; a user's own group lists none).
// Nothing when the group is unknown.
std::optional<QStringList> groupMembers(gid_t gid, QString* groupName)
{
    group entry {};
    group* found = nullptr;
    std::vector<char> buffer(65536);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    *groupName = QString::fromLocal8Bit(found->gr_name);
    QStringList members;
    for (char** member = found->gr_mem; member && *member; ++member)
        members << QString::fromLocal8Bit(*member);
    ::setpwent();
    passwd account {};
    passwd* next = nullptr;
    char accountBuffer[16384];
    while (::getpwent_r(&account, accountBuffer, sizeof accountBuffer, &next) == 0 && next)
        if (next->pw_gid == gid && !members.contains(QString::fromLocal8Bit(next->pw_name)))
            members << QString::fromLocal8Bit(next->pw_name);
    ::endpwent();
    return members;
}

bool hasAccessList(int fd)
{
    return fd >= 0 && ::fgetxattr(fd, "system.posix_acl_access", nullptr, 0) > 0;
}

QString groupWriters(const struct stat& entry)
{
    QString name;
    const std::optional<QStringList> members = groupMembers(entry.st_gid, &name);
    if (!members)
        return QStringLiteral("the members of its group gid %1, and any account added to it later").arg(entry.st_gid);
    const QString group = QStringLiteral("%1 (gid %2)").arg(name).arg(entry.st_gid);
    const QString owner = AccountName(entry.st_uid);
    if (members->isEmpty())
        return QStringLiteral("any account added later to its group %1, which has no members now").arg(group);
    if (*members == QStringList{owner})
        return QStringLiteral("any account added later to its group %1, whose only member now is its owner %2")
            .arg(group, owner);
    constexpr qsizetype kNamed = 5;
    QString names = QStringList(members->mid(0, kNamed)).join(QStringLiteral(", "));
    if (members->size() > kNamed)
        names += QStringLiteral(" and %1 more").arg(members->size() - kNamed);
    return QStringLiteral("the members of its group %1 (%2), and any account added to it later").arg(group, names);
}

} // namespace

QString WhoElseMayWrite(int fd, const struct stat& entry)
{
    if (entry.st_mode & S_IWOTH)
        return QStringLiteral("every account of this machine");
    if (!(entry.st_mode & S_IWGRP))
        return {};
    // With an access list, the group's bits are the most any entry of the list may grant.
    if (hasAccessList(fd))
        return QStringLiteral("the accounts and groups its access list lets write (getfacl shows them)");
    return groupWriters(entry);
}

QString AccountName(uid_t uid)
{
    return loginName(uid).value_or(QString::number(uid));
}

QString AccountText(uid_t uid)
{
    const std::optional<QString> name = loginName(uid);
    return name ? QStringLiteral("%1 (uid %2)").arg(*name).arg(uid) : QStringLiteral("uid %1").arg(uid);
}

} // namespace tarn::files
