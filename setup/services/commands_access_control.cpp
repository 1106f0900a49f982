// "Set Access Control": access rights of a file or folder through its POSIX
// access-control list. Shares, registry keys, services and printers keep no such list
// here; the command leaves them alone and says so in the trace log.
#include "setup/engine/command_call.h"
#include "setup/files/file_commands.h"
#include "setup/fileutil/file_utilities.h"
#include "setup/services/posix_acl.h"
#include "setup/services/service_commands.h"
#include "setup/system/wow64_mode.h"

#include <QList>

#include <optional>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace tarn::setup {

namespace {

bool flag(CommandCall& call, int k)
{
    return ScriptTextToBool(call.vars().ExpandPath(call.expanded(k)));
}

// A local user, else a local group; nullopt for an unknown name.
std::optional<AclAccount> namedAccount(const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    const QByteArray bytes = name.toLocal8Bit();
    if (const passwd* user = getpwnam(bytes.constData()))
        return AclAccount{AclAccount::Kind::User, user->pw_uid};
    if (const group* g = getgrnam(bytes.constData()))
        return AclAccount{AclAccount::Kind::Group, g->gr_gid};
    return std::nullopt;
}

void runSetAccessControl(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Both);
    const QString object = call.vars().ExpandPath(TranslatedParameter(call, 1, 1));
    int kind = 12;
    for (int k = 12; k <= 16; ++k)
        if (flag(call, k))
            kind = k;
    if (kind != 12) {
        call.ctx.services().WriteTraceLog(call.name() + QStringLiteral(": only files and folders carry access lists here"));
        return;
    }
    const QString native = NativePath(object);
    if (native.isEmpty())
        return;
    // A change refused (a link at the name, no such file) is named once with its
    // reason; the script goes on, as with any access change that fails.
    QString refusal;
    const auto attempt = [&](bool done, const QString& why) {
        if (!done && refusal.isEmpty())
            refusal = why;
    };

    if (flag(call, 9)) {
        QList<AclAccount> accounts;
        // Every account and the authenticated users both stand for all other local
        // accounts here.
        if (flag(call, 2) || flag(call, 4))
            accounts.append(AclAccount{AclAccount::Kind::Others, 0});
        if (flag(call, 3))
            accounts.append(AclAccount{AclAccount::Kind::User, geteuid()});
        if (flag(call, 5)) {
            if (const auto named = namedAccount(TranslatedParameter(call, 6, 2)))
                accounts.append(*named);
        }
        for (const AclAccount& account : accounts) {
            QString why;
            if (flag(call, 7))
                attempt(GrantAclRights(native, account, AclRights::ReadExecute, &why), why);
            if (flag(call, 8))
                attempt(GrantAclRights(native, account, AclRights::Full, &why), why);
        }
    }
    QString why;
    if (flag(call, 10))
        attempt(EmptyAcl(native, &why), why);
    else if (flag(call, 11))
        attempt(RemoveExtendedAcl(native, &why), why);
    if (!refusal.isEmpty())
        call.ctx.services().WriteTraceLog(call.name() + QStringLiteral(": \"") + native
                                          + QStringLiteral("\" was left as it was: ") + refusal);
}

} // namespace

void AddAccessControlCommand(CommandTable& table)
{
    AddCommand(table, "Set Access Control", runSetAccessControl);
}

} // namespace tarn::setup
