#include "platform/files/folder_trust.h"

#include <optional>

#include <pwd.h>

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

} // namespace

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
