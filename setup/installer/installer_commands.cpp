#include "setup/installer/installer_commands.h"

#include "setup/engine/command_table.h"
#include "platform/installer/installer.h"
#include "platform/paths/paths.h"
#include "setup/engine/command_call.h"
#include "setup/engine/installer_queue.h"
#include "setup/engine/script_variables.h"
#include "setup/installer/engine_cache_step.h"
#include "setup/installer/installer_run.h"
#include "setup/media/web_media.h"

#include <QFileInfo>
#include <QUuid>

#include <stdexcept>

namespace tarn::setup {

namespace {

QString variableOrEmpty(CommandCall& call, const char* name)
{
    const QString n = QString::fromLatin1(name);
    return call.vars().VariableExists(n) ? call.vars().GetVariableValue(n) : QString();
}

void isMsiSetupInstalled(CommandCall& call)
{
    const QString code = call.vars().ExpandPath(call.expanded(1));
    const bool installed = tarn::installer::Installer::queryProductState(code) == tarn::installer::state::Installed;
    const QString name = call.param(2);
    const QString context = QStringLiteral("MsiQueryProductState");
    call.vars().DefineIfMissing(name, context);
    call.vars().SetVariableValue(name, BoolToScriptText(installed), context);
}

void set64BitMode(CommandCall& call)
{
    const QString modes[] = {QStringLiteral("Win32"), QStringLiteral("ia64"), QStringLiteral("x64")};
    for (int k = 1; k <= 3; ++k)
        if (call.expanded(k) == QLatin1String("TRUE"))
            call.ctx.mode64 = modes[k - 1];
}

void transformInstance(CommandCall& call)
{
    if (!ScriptTextToBool(variableOrEmpty(call, "NEWINSTANCE")))
        return;
    // A patch beside the package keeps the instance.
    QString patch = call.ctx.packagePath;
    const qsizetype dot = patch.lastIndexOf(QLatin1Char('.'));
    if (dot > patch.lastIndexOf(QLatin1Char('\\')))
        patch = patch.left(dot);
    if (QFileInfo::exists(tarn::paths::toNative(patch + QStringLiteral(".msp"))))
        return;
    NewInstanceState& instance = BackEndOf(call.ctx).instance;
    instance.productCode = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    instance.revisionCode = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    instance.newInstance = true;
    instance.componentIdsRenewed = false;
    const QString context = call.actionContext();
    call.vars().AssignVariable(QStringLiteral("PRODUCTCODE"), instance.productCode, context);
    call.vars().AssignVariable(QStringLiteral("REVISIONCODE"), instance.revisionCode, context);
    call.ctx.services().RunBootStrap(call.ctx);
}

void applyChanges(CommandCall& call)
{
    EngineContext& ctx = call.ctx;
    const bool install = ScriptTextToBool(call.expanded(3));
    const bool remove = ScriptTextToBool(call.expanded(4));
    // The offline media go into the engine cache before the installer reads them.
    if (!FetchCommandMedia(ctx, QStringLiteral("OFFLINE\\")))
        return;
    QueueInstallerProperty(ctx, QStringLiteral("MSINTEMP"), variableOrEmpty(call, "TEMPDIR"));

    InstallerRunRequest request;
    request.packagePath = ctx.packagePath;
    request.propertyPairs = ctx.commandRecords;
    request.productCode = variableOrEmpty(call, "PRODUCTCODE");
    request.install = install;
    request.advertise = !install && !remove;
    request.targetFolder = call.vars().ExpandPath(variableOrEmpty(call, "TARGETDIR"));
    QString text;
    const int r = ApplyInstallerChanges(ctx, request, &text);

    const QString context = call.actionContext();
    if (!text.isEmpty())
        call.vars().AssignVariable(QStringLiteral("LASTERROR"), text, context);
    if (!call.param(2).isEmpty()) {
        const QString outcome = r == -1  ? QStringLiteral("ERROR")
                                : r == 0 ? QStringLiteral("CANCEL")
                                : r == 1 ? QStringLiteral("COMPLETE")
                                         : QStringLiteral("REBOOT");
        call.setResultPlain(2, outcome);
        if (r == 2)
            call.vars().AssignVariable(QStringLiteral("REBOOTCOMPUTER"), QStringLiteral("TRUE"), context);
    }
    if (r == 1 || r == 2)
        UpdateEngineCache(ctx, install, remove);
}

} // namespace

void AddInstallerCommands(CommandTable& table)
{
    PlugHandler(table, "Is MSI Setup Installed", isMsiSetupInstalled);
    PlugHandler(table, "Set 64 Bit Mode", set64BitMode);
    PlugHandler(table, "Transform Instance", transformInstance);
    PlugHandler(table, "Apply Changes", applyChanges);
}

} // namespace tarn::setup
