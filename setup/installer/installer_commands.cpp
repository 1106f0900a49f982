#include "setup/installer/installer_commands.h"

#include "platform/files/new_file_mode.h"
#include "platform/installer/installer.h"
#include "platform/paths/native_files.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "setup/engine/command_call.h"
#include "setup/engine/command_table.h"
#include "setup/engine/installed_product.h"
#include "setup/engine/installer_queue.h"
#include "setup/engine/language_file.h"
#include "setup/engine/language_names.h"
#include "setup/engine/script_error.h"
#include "setup/engine/script_variables.h"
#include "setup/fileutil/file_system.h"
#include "setup/fileutil/path_text.h"
#include "setup/fileutil/shell_helpers.h"
#include "setup/installer/engine_cache_step.h"
#include "setup/installer/installer_run.h"
#include "setup/installer/pending_cache_package.h"
#include "setup/media/web_media.h"
#include "setup/system/process_helpers.h"
#include "setup/system/wow64_mode.h"


#include <cstdio>

namespace tarn::setup {

namespace {

QString variableOrEmpty(CommandCall& call, const char* name)
{
    const QString n = QString::fromLatin1(name);
    return call.vars().VariableExists(n) ? call.vars().GetVariableValue(n) : QString();
}

QString patchPackagePath(const QString& packagePath)
{
    QString patch = packagePath;
    const qsizetype dot = patch.lastIndexOf(QLatin1Char('.'));
    if (dot > patch.lastIndexOf(QLatin1Char('\\')))
        patch = patch.left(dot);
    return patch + QStringLiteral(".msp");
}

// The script's product code (never the one "Transform Instance" made) names the file
// that marks a folder of the setup's data.
bool holdsSourceMarker(EngineContext& ctx, const QString& folder)
{
    const QString code = BackEndOf(ctx).instance.scriptProductCode.isEmpty() ? ctx.lists.productCode
                                                                                 : BackEndOf(ctx).instance.scriptProductCode;
    return !folder.isEmpty() && !code.isEmpty() && FileExistsAnsi(AddTrailingBackslash(folder) + code);
}

// The folder of the setup that the installed product registered for its removal.
QString registeredSourcesFolder(EngineContext& ctx)
{
    const bool allUsers = ScriptTextToBool(ctx.ScriptVariables.GetExpandedVariable(QStringLiteral("ALLUSERS")));
    return InstalledProductFolder(ctx.ScriptVariables.GetExpandedVariable(QStringLiteral("TITLE")),
                                  ScopeForAllUsers(allUsers));
}

// Finds the setup's sources before an installer run, asking for them where the run
// needs them. False when the user (or a silent run) gave none: the command has then
// set LASTERROR and its result and ends.
bool locateSetupSources(CommandCall& call, bool applyChanges, int resultParameter)
{
    EngineContext& ctx = call.ctx;
    InstallerBackEnd& backEnd = BackEndOf(ctx);
    backEnd.sourcesFolder = registeredSourcesFolder(ctx);
    if (!ctx.run.SourcesFolder.isEmpty())
        backEnd.sourcesFolder = AddTrailingBackslash(ctx.run.SourcesFolder);
    const int cacheMode = ctx.lists.cacheMode;
    if (cacheMode == 3 && !holdsSourceMarker(ctx, backEnd.sourcesFolder) && holdsSourceMarker(ctx, ctx.run.DataFolder))
        backEnd.sourcesFolder = AddTrailingBackslash(ctx.run.DataFolder);
    const bool missing = cacheMode == 3 ? !holdsSourceMarker(ctx, backEnd.sourcesFolder)
                                        : !holdsSourceMarker(ctx, ctx.run.DataFolder);
    if (!missing || cacheMode == 2)
        return true;
    if (applyChanges
        && (!ScriptTextToBool(call.vars().GetExpandedVariable(QStringLiteral("MAINTENANCE")))
            || !ScriptTextToBool(call.expanded(3))))
        return true;
    for (;;) {
        QString folder;
        if (!BrowseForFolder(ctx.messages.text(17), QString(), folder, nullptr, ctx.run.SilentMode))
            break;
        folder = AddTrailingBackslash(folder);
        for (const QString& candidate : {folder, folder + QStringLiteral("data\\")}) {
            if (holdsSourceMarker(ctx, candidate)) {
                ctx.run.DataFolder = candidate; // also the media root of later commands
                return true;
            }
        }
    }
    call.vars().AssignVariable(QStringLiteral("LASTERROR"), ctx.messages.text(18), QStringLiteral("Apply Changes Action"));
    const QString result = PlainVariableName(call.param(resultParameter));
    if (!result.isEmpty())
        call.vars().SetVariableValue(result, QStringLiteral("CANCEL"), call.actionContext());
    return false;
}

// A cache-mode-2 setup fetches its offline media into the engine cache before the
// installer reads them; true to go on (a failed fetch raises the script error).
bool fetchOfflineMedia(CommandCall& call)
{
    FetchCommandMedia(call.ctx, QStringLiteral("OFFLINE\\"));
    return true;
}

// MSINTEMP, queued for the package and kept in the command records.
void queueTemporaryFolder(CommandCall& call)
{
    QueueInstallerProperty(call.ctx, QStringLiteral("MSINTEMP"), variableOrEmpty(call, "TEMPDIR"));
}

void publishOutcome(CommandCall& call, int resultParameter, int r, const QString& text)
{
    const QString context = call.actionContext();
    if (!text.isEmpty())
        call.vars().AssignVariable(QStringLiteral("LASTERROR"), text, context);
    if (call.param(resultParameter).isEmpty())
        return;
    const QString outcome = r == -1  ? QStringLiteral("ERROR")
                            : r == 0 ? QStringLiteral("CANCEL")
                            : r == 1 ? QStringLiteral("COMPLETE")
                                     : QStringLiteral("REBOOT");
    call.setResultPlain(resultParameter, outcome);
    if (r == 2)
        call.vars().AssignVariable(QStringLiteral("REBOOTCOMPUTER"), QStringLiteral("TRUE"), context);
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
    if (tarn::paths::EntryAt(tarn::paths::toNative(patchPackagePath(call.ctx.packagePath))))
        return;
    NewInstanceState& instance = BackEndOf(call.ctx).instance;
    if (instance.scriptProductCode.isEmpty())
        instance.scriptProductCode = call.ctx.lists.productCode;
    instance.productCode = NewGuidString();
    instance.revisionCode = NewGuidString();
    instance.newInstance = true;
    instance.componentIdsRenewed = false;
    // The engine's identity, which the bootstrap publishes again with its cache folder.
    call.ctx.lists.productCode = instance.productCode;
    call.ctx.lists.revisionCode = instance.revisionCode;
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
    if (!locateSetupSources(call, true, 2) || !fetchOfflineMedia(call))
        return;
    queueTemporaryFolder(call);

    const QString language = call.vars().GetExpandedVariable(QStringLiteral("LANGUAGE"));
    const QString packageNative = tarn::paths::toNative(ctx.packagePath);
    if (!language.isEmpty()) {
        ctx.installerPropertyQueue << QStringLiteral("ProductLanguage") << LanguageNameToLcid(language);
        TranslateShortcuts(packageNative, ctx.shortcutTranslations);
        TranslateProgIds(packageNative, ctx.fileTypeTranslations);
    }
    InstallerRunRequest request;
    request.packagePath = ctx.packagePath;
    request.propertyPairs = ctx.commandRecords;
    request.productCode = variableOrEmpty(call, "PRODUCTCODE");
    request.install = install;
    request.advertise = !install && !remove;
    request.targetFolder = call.vars().ExpandPath(variableOrEmpty(call, "TARGETDIR"));
    // The package the engine cache keeps is copied while the package is edited and the
    // installer runs (after the edits when it takes them), and so is the setup program;
    // a run that fails or is cancelled removes the copies again.
    // The installer's files and the engine cache of an install for all users are made
    // for every account, whatever this one's umask.
    const tarn::files::ModesForAllUsers modes(
        ScriptTextToBool(ctx.ScriptVariables.GetExpandedVariable(QStringLiteral("ALLUSERS"))));
    std::unique_ptr<PendingCachePackage> cachedPackage;
    auto startCopy = [&] { cachedPackage = StartCachePackageCopy(ctx, install, remove); };
    if (CachedPackageTakesTheEdits(ctx))
        request.beforeInstaller = startCopy;
    else
        startCopy();
    // The setup program the cache keeps too, which no edit changes.
    const std::unique_ptr<PendingCachePackage> cachedProgram = StartCacheProgramCopy(ctx, install, remove);
    QString text;
    int r = ApplyInstallerChanges(ctx, request, &text);
    // A run whose engine cache could not be kept or removed whole is not reported done.
    if (r == 1 || r == 2) {
        const QStringList failures = UpdateEngineCache(ctx, install, remove, cachedPackage.get(), cachedProgram.get());
        if (!failures.isEmpty()) {
            r = -1;
            text = failures.join(u'\n');
        }
    }
    // A first installation that failed or was cancelled has no engine cache: a run that
    // then ends in failure keeps no instance data there either.
    if (install && !ScriptTextToBool(call.vars().GetExpandedVariable(QStringLiteral("MAINTENANCE"))))
        ctx.firstInstallationFailed = r != 1 && r != 2;
    publishOutcome(call, 2, r, text);
}

void applyPatch(CommandCall& call)
{
    EngineContext& ctx = call.ctx;
    if (!locateSetupSources(call, false, 1) || !fetchOfflineMedia(call))
        return;
    queueTemporaryFolder(call);
    InstallerBackEnd& backEnd = BackEndOf(ctx);
    backEnd.sourcesFolder = AddTrailingBackslash(ctx.run.DataFolder);
    InstallerRunRequest request;
    request.patch = true;
    request.packagePath = patchPackagePath(ctx.packagePath);
    request.propertyPairs = ctx.commandRecords;
    request.productCode = variableOrEmpty(call, "PRODUCTCODE");
    request.install = false;
    request.targetFolder = call.vars().ExpandPath(variableOrEmpty(call, "TARGETDIR"));
    QString text;
    const int r = ApplyInstallerChanges(ctx, request, &text);
    publishOutcome(call, 1, r, text);
}

void saveFeatureSelections(CommandCall& call)
{
    const QString file = NativePath(call.expanded(1));
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    call.ctx.services().WriteInstanceDataFile(call.ctx, file, true, true);
}

void loadFeatureSelections(CommandCall& call)
{
    const QString file = NativePath(call.expanded(1));
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    if (!file.isEmpty() && tarn::paths::IsFileAt(file))
        call.ctx.services().ReadInstanceDataFile(call.ctx, file, true, false);
}

} // namespace

void AddInstallerCommands(CommandTable& table)
{
    AddCommand(table, "Is MSI Setup Installed", isMsiSetupInstalled, {CheckRule::required(2, QStringLiteral("Variable required")), CheckRule::defines(2)});
    AddCommand(table, "Set 64 Bit Mode", set64BitMode);
    AddCommand(table, "Transform Instance", transformInstance);
    AddCommand(table, "Apply Changes", applyChanges, {CheckRule::definesWhenNotEmpty(2)});
    AddCommand(table, "Apply Patch", applyPatch, {CheckRule::definesWhenNotEmpty(1)});
    AddCommand(table, "Save Feature Selections", saveFeatureSelections);
    AddCommand(table, "Load Feature Selections", loadFeatureSelections);
}

} // namespace tarn::setup
