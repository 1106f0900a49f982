// "Create Share" and "Delete Share": folders shared through Samba's user shares. The
// outcome is not checked, as on Windows; what was refused goes to the trace log.
#include "setup/engine/command_call.h"
#include "setup/files/file_commands.h"
#include "setup/fileutil/file_utilities.h"
#include "setup/services/service_commands.h"
#include "setup/system/process_helpers.h"
#include "setup/system/wow64_mode.h"

namespace tarn::setup {

namespace {

// Everyone may read the share; more access takes the share's own settings. A share
// never opens a folder for writing to every user of the network by itself. Everyone
// is named by its well-known SID: looking the name up needs a running smbd.
const QString kShareAccess = QStringLiteral("S-1-1-0:R");

void traceRefused(CommandCall& call, const QString& why)
{
    call.ctx.services().WriteTraceLog(call.name() + QStringLiteral(": ") + why);
}

void runCreateShare(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    auto [folder, computer] = SplitAtDelimiter(call.expanded(1), QStringLiteral("|"));
    folder = call.vars().ExpandPath(folder);
    computer = call.vars().ExpandPath(computer);
    const QString name = TranslatedParameter(call, 2, 1);
    const QString remark = TranslatedParameter(call, 3, 2);
    if (!IsThisComputer(computer))
        return traceRefused(call, QStringLiteral("shares on other computers cannot be made from here"));
    if (!folder.contains(u'\\') && !folder.contains(u':'))
        return traceRefused(call, QStringLiteral("print queues are not shared by this setup program"));
    if (!IsSafeSystemName(name, true))
        return traceRefused(call, QStringLiteral("not a share name: ") + name);
    if (folder.size() == 2 && folder.at(1) == u':')
        folder += u'\\';
    const QString native = NativePath(folder.size() > 3 ? RemoveTrailingBackslash(folder) : folder);
    if (native.isEmpty() || HoldsLineBreak(native) || HoldsLineBreak(remark))
        return traceRefused(call, QStringLiteral("the folder or remark cannot be shared: ") + folder);
    // "--": a remark (or any argument) beginning with "-" is no option of net's.
    RunTool(QStringLiteral("net"), {QStringLiteral("usershare"), QStringLiteral("add"), QStringLiteral("--"), name, native,
                                    remark, kShareAccess, QStringLiteral("guest_ok=n")});
}

void runDeleteShare(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    auto [name, computer] = SplitAtDelimiter(TranslatedParameter(call, 1, 1), QStringLiteral("|"));
    name = call.vars().ExpandPath(name);
    computer = call.vars().ExpandPath(computer);
    if (!IsThisComputer(computer))
        return traceRefused(call, QStringLiteral("shares on other computers cannot be removed from here"));
    if (!IsSafeSystemName(name, true))
        return traceRefused(call, QStringLiteral("not a share name: ") + name);
    RunTool(QStringLiteral("net"), {QStringLiteral("usershare"), QStringLiteral("delete"), QStringLiteral("--"), name});
}

} // namespace

void AddShareCommands(CommandTable& table)
{
    AddCommand(table, "Create Share", runCreateShare);
    AddCommand(table, "Delete Share", runDeleteShare);
}

} // namespace tarn::setup
