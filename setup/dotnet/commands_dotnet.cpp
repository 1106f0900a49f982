// "Install Assembly" queues the installer properties that switch on the package's
// assembly rows; the other four run the framework's tools of versions 2.0 and 1.1,
// hidden and waited for. A tool that is not there simply fails to start; nothing is
// reported and the script goes on.
#include "setup/dotnet/dotnet_commands.h"
#include "setup/dotnet/framework_tools.h"
#include "setup/dotnet/installed_assemblies.h"
#include "setup/engine/command_call.h"
#include "setup/engine/command_table.h"
#include "setup/engine/installer_queue.h"
#include "setup/engine/language_file.h"
#include "setup/fileutil/file_system.h"
#include "setup/media/web_media.h"
#include "setup/system/wow64_mode.h"

#include <stdexcept>

namespace tarn::setup {

namespace {

const QString kNgen = QStringLiteral("ngen.exe");
const QString kInstallUtil = QStringLiteral("installutil.exe");
const QString kRegAsm = QStringLiteral("regasm.exe");

QString assemblyPath(CommandCall& call, int k)
{
    return call.vars().ExpandPath(call.expanded(k));
}

void runInstallAssembly(CommandCall& call)
{
    const QString id = GetCommandMediaId(call.ctx.lists, call.index(), call.ctx.allowMissingMediaId);
    QueueInstallerProperty(call.ctx, QStringLiteral("A") + id, QStringLiteral("TRUE"));
    FetchCommandMedia(call.ctx, call.ctx.lists.ScriptCommandMedia.value(call.index()));
    QueueInstallerProperty(call.ctx, QStringLiteral("P") + id + QStringLiteral("_1"), assemblyPath(call, 3));
}

void runGenerateNativeImages(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    const QString path = assemblyPath(call, 1);
    RunToolHidden(call.ctx, FrameworkTool(kFramework20, kNgen), {path});
    RunToolHidden(call.ctx, FrameworkTool(kFramework11, kNgen), {QStringLiteral("install"), path});
}

void runInstallerClass(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    const QString path = assemblyPath(call, 1);
    const QStringList arguments = ScriptTextToBool(call.expanded(2)) ? QStringList{path}
                                                                     : QStringList{QStringLiteral("/u"), path};
    RunToolHidden(call.ctx, FrameworkTool(kFramework20, kInstallUtil), arguments);
    RunToolHidden(call.ctx, FrameworkTool(kFramework11, kInstallUtil), arguments);
}

void runRegisterAssembly(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    const QStringList arguments{assemblyPath(call, 1), QStringLiteral("/silent")};
    RunToolHidden(call.ctx, FrameworkTool(kFramework20, kRegAsm), arguments);
    RunToolHidden(call.ctx, FrameworkTool(kFramework11, kRegAsm), arguments);
}

// Uninstalls each assembly the package lists through the tool; nothing when the
// package cannot be read or its name and version lists do not pair up.
void removeInstalledAssemblies(CommandCall& call, const QString& package, const QString& tool)
{
    const QString native = NativePath(package);
    if (native.isEmpty())
        return;
    const auto lists = ReadInstalledAssemblies(native);
    if (!lists || lists->names.isEmpty() || lists->names.size() != lists->versions.size())
        return;
    for (qsizetype i = 0; i < lists->names.size(); ++i)
        RunToolHidden(call.ctx, tool,
                      {QStringLiteral("/u"), lists->names.at(i) + QStringLiteral(",Version=") + lists->versions.at(i)});
}

void runRemoveAssemblies(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    const QString package = call.vars().GetExpandedVariable(QStringLiteral("MSIFILE"));
    removeInstalledAssemblies(call, package, FrameworkTool(kFramework20, kInstallUtil));
    removeInstalledAssemblies(call, package, FrameworkTool(kFramework11, kInstallUtil));
}

} // namespace

void AddDotNetCommands(CommandTable& table)
{
    AddCommand(table, "Install Assembly", runInstallAssembly);
    AddCommand(table, "Generate Native Images", runGenerateNativeImages);
    AddCommand(table, "Run .NET Installer Class", runInstallerClass);
    AddCommand(table, "Register Assembly", runRegisterAssembly);
    AddCommand(table, "Remove Assemblies", runRemoveAssemblies);
}

} // namespace tarn::setup
