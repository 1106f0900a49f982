/*
 * Runs a checked script against an EngineContext in fixed stages. ExecuteScript resets engine
 * state, checks the script, sets up variables, bootstrap and labels, and requires the package or
 * its .msp patch. It then prepares predefined variables, inactive media properties and the
 * language before running the command loop; RunScript wraps it and decides whether to write the
 * instance data. Each loop pass pumps messages at marks, refreshes watched variables, language and
 * engine cache variables, and lets flow control move the position. It then dispatches one command
 * to the plug-in runner or the command table, and turns errors into a report, an exit code and a
 * trace entry.
 */
#include "setup/engine/interpreter.h"

#include "platform/text/ansi_code_page.h"
#include "setup/engine/command_call.h"
#include "setup/engine/flow_control.h"
#include "setup/engine/integer_text.h"
#include "setup/engine/language_file.h"
#include "setup/engine/language_names.h"
#include "setup/engine/predefined_variables.h"
#include "setup/engine/resume_entry.h"
#include "setup/engine/script_check.h"
#include "setup/engine/script_error.h"
#include "setup/engine/translations.h"

#include "platform/files/existing_below.h"
#include "platform/paths/native_files.h"
#include "platform/paths/paths.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

#include <stdexcept>

namespace tarn::setup {

namespace {

const QString kIndent = QStringLiteral("  ");

void trace(EngineContext& ctx, const QString& tag)
{
    ctx.services().WriteTraceLog(kIndent + tag);
}

// An empty folder stays empty rather than being converted, so callers test isEmpty for "no
// folder".
QString nativeFolder(const QString& windowsFolder)
{
    return windowsFolder.isEmpty() ? QString() : tarn::paths::toNative(windowsFolder);
}

bool nativeFileExists(const QString& windowsPath)
{
    const QString native = nativeFolder(windowsPath);
    return !native.isEmpty() && tarn::paths::IsFileAt(native);
}

// The names of the support folder's translation files ("translations.<language>" and
// the like), in order, read through the folder's handle.
QStringList translationFiles(const QString& nativeSupport)
{
    const tarn::files::FileHandle folder =
        tarn::paths::OpenFolderAt(nativeSupport, tarn::files::MissingFolders::Refuse, nullptr);
    if (!folder)
        return {};
    QStringList names;
    for (const QByteArray& encoded : tarn::files::NamesIn(folder.get())) {
        const QString name = QFile::decodeName(encoded);
        struct stat status {};
        // Each entry is checked through the folder handle without following links, so only regular
        // files count; links and subfolders named like translations are left out.
        if (name.startsWith(QLatin1String("translations."), Qt::CaseInsensitive)
            && ::fstatat(folder.get(), encoded.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
            names.append(name);
    }
    // Sorted so the language list does not depend on directory order; the comparison is
    // case-sensitive.
    std::sort(names.begin(), names.end());
    return names;
}

QString patchPathOf(const QString& packagePath)
{
    const qsizetype dot = packagePath.lastIndexOf(u'.');
    const qsizetype slash = packagePath.lastIndexOf(u'\\');
    // Replaces only an extension of the last path part: "C:\a\setup.msi" gives "C:\a\setup.msp",
    // while "C:\a.b\setup" has its dot before the last backslash and gives "C:\a.b\setup.msp".
    return (dot > slash ? packagePath.left(dot) : packagePath) + QStringLiteral(".msp");
}

void resetEngineState(EngineContext& ctx)
{
    ctx.mode64 = QStringLiteral("Win32");
    ctx.allowMissingMediaId = false;
    ctx.engineCacheRemoved = false;
    ctx.firstInstallationFailed = false;
    ctx.writeInstanceDataAnew = false;
    ctx.lastScriptError.clear();
    // The whole execution state is replaced by a default one, so no position, labels or flow of an
    // earlier run carry over.
    ctx.exec = ExecutionState();
}

void buildLabels(EngineContext& ctx)
{
    ctx.exec.ScriptLabels.clear();
    for (int i = 0; i < ctx.lists.commandCount(); ++i) {
        if (ctx.lists.ScriptCommands.at(i) != QLatin1String("Label"))
            continue;
        const QString name = tarn::text::AnsiUpperText(ctx.lists.parameter(i, 1));
        // With duplicate label names the first Label wins; names are compared upper-cased, so
        // "start" and "START" are the same label.
        if (!ctx.exec.ScriptLabels.contains(name))
            ctx.exec.ScriptLabels.insert(name, i);
    }
}

void queueInactiveMediaCommands(EngineContext& ctx)
{
    // Every command with a media id is marked inactive before any command runs; an
    // installer-backed command that runs later queues its own "TRUE" behind this entry. The flag
    // is held set only for this scan.
    ctx.allowMissingMediaId = true;
    for (int i = 0; i < ctx.lists.commandCount(); ++i) {
        const QString id = GetCommandMediaId(ctx.lists, i, true);
        if (id.isEmpty())
            continue;
        const QString name = QStringLiteral("A") + id;
        ctx.installerPropertyQueue << name << QStringLiteral("FALSE");
        ctx.commandRecords << name << QStringLiteral("FALSE");
    }
    ctx.allowMissingMediaId = false;
}

// The script's translations in the support folder, and the language the run uses.
// False when the user cancelled the language selection.
bool chooseLanguage(EngineContext& ctx, bool patchRun)
{
    ScriptVariables& v = ctx.ScriptVariables;
    // LANGUAGE is emptied first, so it stays empty when no translations apply.
    v.AssignVariable(QStringLiteral("LANGUAGE"), QString(), QStringLiteral("Initialization"));
    QString language;
    const QString support = nativeFolder(ctx.run.SupportFolder);
    // Languages are looked for only when the support folder holds "<title>.mtx".
    if (!support.isEmpty() && tarn::paths::EntryAt(QDir(support).filePath(ctx.lists.title + QStringLiteral(".mtx")))) {
        QStringList languages;
        for (const QString& file : translationFiles(support)) {
            // Map, Original and shared files are no selectable languages; shared message files are
            // loaded by refreshLanguage instead.
            if (file.compare(QLatin1String("translations.Map"), Qt::CaseInsensitive) == 0
                || file.compare(QLatin1String("translations.Original"), Qt::CaseInsensitive) == 0
                || file.contains(QLatin1String("shared"), Qt::CaseInsensitive))
                continue;
            const QString name = file.mid(QStringLiteral("translations.").size());
            languages.append(name);
            // The script's default language is preselected only when a file for it exists.
            if (name == ctx.lists.defaultLanguage)
                language = name;
        }
        const bool maintenance = ScriptTextToBool(v.GetExpandedVariable(QStringLiteral("MAINTENANCE")));
        if (!languages.isEmpty() && ctx.lists.languageChoice == QLatin1String("TRUE") && !maintenance && !patchRun) {
            QString preselected = language;
            const QString userLanguage = LcidToLanguageName(GetUserLanguageId(true));
            // The user's system language, when it has a file, beats the script's default.
            if (!userLanguage.isEmpty() && languages.contains(userLanguage))
                preselected = userLanguage;
            if (!ctx.run.SilentMode) {
                const auto chosen = ctx.services().ChooseLanguage(languages, preselected);
                if (!chosen)
                    return false;
                language = *chosen;
            } else {
                language = preselected;
            }
        } else if (maintenance || patchRun) {
            const QString cache = v.GetExpandedVariable(QStringLiteral("ENGINECACHE"));
            const QStringList saved = cache.isEmpty() ? QStringList()
                                                      : ReadAnsiLines(nativeFolder(cache + ctx.run.SetupBaseName + QStringLiteral(".lan")));
            if (!saved.isEmpty())
                language = saved.first();
        }
    }
    v.AssignVariable(QStringLiteral("LANGUAGE"), language, QStringLiteral("Initialization"));
    return true;
}

void refreshLanguage(EngineContext& ctx)
{
    ScriptVariables& v = ctx.ScriptVariables;
    const QString language = v.GetExpandedVariable(QStringLiteral("LANGUAGE"));
    // Translations are reloaded only when the language changes; an empty language keeps whatever
    // was loaded before.
    if (!language.isEmpty() && language != ctx.exec.previousLanguage) {
        ctx.exec.previousLanguage = language;
        const QString support = nativeFolder(ctx.run.SupportFolder);
        ctx.translations.load(support, ctx.lists.title, language);
        const QString shared = QDir(support).filePath(QStringLiteral("shared.translations.") + language);
        // The shared messages choose their block by the user's system language name, not by
        // LANGUAGE.
        if (!support.isEmpty() && tarn::paths::IsFileAt(shared))
            LoadLanguageFile(ctx.messages, shared, LcidToLanguageName(GetUserLanguageId(false)));
    }
    v.AssignVariable(QStringLiteral("LANGUAGE"), language, QStringLiteral("Initialization"));
}

void refreshProgress(EngineContext& ctx)
{
    // Without a dialog window nothing is shown and the last shown values stay as they were.
    if (ctx.CurrentDialogWindow == 0)
        return;
    ScriptVariables& v = ctx.ScriptVariables;
    const QString text = v.GetExpandedVariable(QStringLiteral("PROGRESSTEXT"));
    // A progress value that is no integer shows as 0.
    const qint32 progress = ScriptIntegerOr(v.GetExpandedVariable(QStringLiteral("PROGRESS")), 0);
    // Unchanged text and value skip both the status call and the message pump.
    if (text == ctx.exec.shownProgressText && progress == ctx.exec.shownProgress)
        return;
    ctx.exec.shownProgressText = text;
    ctx.exec.shownProgress = progress;
    ctx.services().SetProgressStatus(text, progress, 100, 0);
    if (!ctx.run.SilentMode)
        ctx.services().ProcessOneMessage();
}

void dispatch(EngineContext& ctx, int index)
{
    const QString& name = ctx.lists.ScriptCommands.at(index);
    CommandCall call(ctx, index);
    // Plug-in names are checked first, so a plug-in command shadows a table entry of the same
    // name.
    if (ctx.lists.PluginCommandNames.contains(name)) {
        // The plug-in command group sets the handler; a table without it is a fault of
        // this program, reported as the script's error rather than a crash.
        const CommandHandler plugin = ctx.commands.pluginHandler();
        if (!plugin)
            throw std::logic_error("no plug-in command runner for " + name.toStdString());
        plugin(call);
        return;
    }
    // A name in neither list does nothing.
    if (const CommandSpec* spec = ctx.commands.find(name))
        spec->handler(call);
}

// The end of a script through an error: the run fails with its own exit code, the
// trace log keeps the report, and only an interactive run shows it (the shell passes
// a silent run's report to standard error).
void reportScriptError(EngineContext& ctx, int position, const QString& message)
{
    ctx.lastScriptError = ScriptErrorReport(ctx, position, message);
    ctx.exitCode = kScriptErrorExitCode;
    QString line = ctx.lastScriptError;
    line.replace(QLatin1String("\n\n"), QLatin1String(" "));
    trace(ctx, QStringLiteral("<ScriptError>") + line + QStringLiteral("</ScriptError>"));
    if (!ctx.run.SilentMode)
        ctx.services().ShowErrorMessage(ctx.lastScriptError, GetWizardCaption(ctx.wizardTitle, ctx.wizardTitleOnly));
}

// Returns false when the loop ended by an error.
bool runCommandLoop(EngineContext& ctx)
{
    ExecutionState& exec = ctx.exec;
    const int count = ctx.lists.commandCount();
    try {
        while (exec.position < count && !exec.finished) {
            // Dialog timers and buttons stay alive in long runs of quick commands; a
            // skip that jumps over a mark still pumps at the next pass.
            if (exec.position >= exec.nextPumpPosition) {
                ctx.services().ProcessPendingMessages(exec.position);
                // The next mark is the next multiple of the interval: at position 400 with 314 it
                // is 628, so a jump past several marks pumps once.
                exec.nextPumpPosition = (exec.position / kMessagePumpInterval + 1) * kMessagePumpInterval;
            }
            RefreshWatchedVariables(ctx);
            refreshLanguage(ctx);
            ctx.services().RefreshEngineCacheVariables(ctx);
            // An ended pass goes back to the loop test without running a command.
            if (AdvancePosition(ctx) == PassStep::EndPass)
                continue;
            if (exec.position > count)
                break;
            // The position is 1-based here: position 1 runs the first command.
            const int index = exec.position - 1;
            // Disabled commands get no ABORT refresh, progress update or dispatch.
            if (ctx.lists.isDisabled(index))
                continue;
            // ABORT mirrors the cancel state before each command, true only for a cancel state of
            // -1.
            ctx.ScriptVariables.AssignVariable(QStringLiteral("ABORT"), BoolToScriptText(ctx.services().GetCancelState() == -1),
                                               QStringLiteral("Cancel State"));
            refreshProgress(ctx);
            dispatch(ctx, index);
        }
        return true;
    } catch (const ScriptError& e) {
        reportScriptError(ctx, exec.position, e.message());
    } catch (const std::exception& e) {
        reportScriptError(ctx, exec.position, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace

QString ScriptErrorReport(const EngineContext& ctx, int position, const QString& message)
{
    return ctx.messages.text(Message::RuntimeErrorInSetupScript) + QStringLiteral("\n\nLine ") + QString::number(position)
        + QStringLiteral(": ") + message;
}

QString ScriptCheckReport(const EngineContext& ctx, int index, const QString& message)
{
    // An index outside the script gives a report without a line or command name.
    if (index < 0 || index >= ctx.lists.commandCount())
        return QStringLiteral("The script failed its check: ") + message;
    return QStringLiteral("The script failed its check at line ") + QString::number(index + 1) + QStringLiteral(" (")
        + ctx.lists.ScriptCommands.at(index) + QStringLiteral("): ") + message;
}

void FinishScript(EngineContext& ctx)
{
    try {
        ctx.services().FreeDialogs();
    } catch (...) {
        // Clean-up at the end of a run must not turn into a new error.
    }
    // Per-run records, open flow and the text reader are dropped even when freeing the dialogs
    // threw.
    ctx.commandRecords.clear();
    ctx.exec.flow.clear(); // the wizard loops still open
    ctx.textReaderFile.reset();
    ctx.textReaderName.clear();
}

ScriptOutcome ExecuteScript(EngineContext& ctx, const QString& packagePath)
{
    ctx.packagePath = packagePath;
    trace(ctx, QStringLiteral("<Variables>"));
    resetEngineState(ctx);
    trace(ctx, QStringLiteral("</Variables>"));

    trace(ctx, QStringLiteral("<CompileScript>"));
    QString message;
    // -1 means the check passed; any other value is the offending command's index.
    const int offending = CheckScript(ctx, message);
    if (offending != -1) {
        // The run ends without a box, but whoever started it learns what the check
        // found: the trace log keeps it, and the shell passes it on when silent.
        ctx.lastScriptError = ScriptCheckReport(ctx, offending, message);
        trace(ctx, QStringLiteral("<CheckFailed>") + ctx.lastScriptError + QStringLiteral("</CheckFailed>"));
        ctx.exitCode = kScriptCheckExitCode;
        // A failed check leaves before variables are cleared or the bootstrap runs.
        return ScriptOutcome::CheckFailed;
    }
    trace(ctx, QStringLiteral("</CompileScript>"));

    // Variables are cleared only after the check; the silent flag and command-line presets are set
    // before the pre-initialization variables are defined.
    ctx.ScriptVariables.ClearVariables();
    ctx.services().ClearComponents();
    ctx.ScriptVariables.setSilentMode(ctx.run.SilentMode);
    ctx.ScriptVariables.setCommandLinePresets(ctx.run.CommandLineVariables);
    DefinePreInitializationVariables(ctx);
    trace(ctx, QStringLiteral("<BootStrap>"));
    ctx.services().RunBootStrap(ctx);
    trace(ctx, QStringLiteral("</BootStrap>"));
    // The setup folder gets a trailing backslash after the bootstrap, so later paths can be
    // appended to it directly.
    if (!ctx.run.SetupFolder.isEmpty() && !ctx.run.SetupFolder.endsWith(u'\\'))
        ctx.run.SetupFolder.append(u'\\');

    ctx.CurrentDialogWindow = 0;
    ctx.exec.flow.clear();
    ctx.shortcutTranslations.clear();
    ctx.fileTypeTranslations.clear();
    buildLabels(ctx);

    // Either file is enough: a patch file beside the package makes this a patch run even when the
    // package itself is absent.
    const bool patchRun = nativeFileExists(patchPathOf(packagePath));
    if (!nativeFileExists(packagePath) && !patchRun)
        return ScriptOutcome::NoPackage;

    trace(ctx, QStringLiteral("<qopf>"));
    // Only ScriptError is caught here and reported at position 0; other exceptions leave
    // ExecuteScript.
    try {
        DefinePredefinedVariables(ctx);
        if (patchRun)
            ctx.services().PreparePatchRun(ctx);
        RemoveResumeEntries(ctx);
        queueInactiveMediaCommands(ctx);
        // A cancelled selection ends the run without an error report.
        if (!chooseLanguage(ctx, patchRun)) {
            FinishScript(ctx);
            return ScriptOutcome::LanguageCancelled;
        }
        // Command-line variables go in after the language is chosen, the last step before the
        // loop.
        InjectCommandLineVariables(ctx);
    } catch (const ScriptError& e) {
        reportScriptError(ctx, 0, e.message());
        FinishScript(ctx);
        return ScriptOutcome::ScriptError;
    }

    if (!runCommandLoop(ctx)) {
        FinishScript(ctx);
        return ScriptOutcome::ScriptError;
    }
    trace(ctx, QStringLiteral("</qopf>"));
    trace(ctx, QStringLiteral("<ExitScript>"));
    FinishScript(ctx);
    trace(ctx, QStringLiteral("</ExitScript>"));
    return ScriptOutcome::Finished;
}

ScriptOutcome RunScript(EngineContext& ctx, const QString& packagePath)
{
    ScriptOutcome outcome = ScriptOutcome::ScriptError;
    try {
        outcome = ExecuteScript(ctx, packagePath);
    } catch (...) {
        // Instance data is still written when an exception escapes, unless the engine cache was
        // removed, and the exception is then passed on.
        if (!ctx.engineCacheRemoved)
            ctx.services().WriteInstanceData(ctx);
        throw;
    }
    // A failed check writes no instance data; every other outcome writes it while the engine cache
    // has not been removed.
    if (outcome != ScriptOutcome::CheckFailed && !ctx.engineCacheRemoved)
        ctx.services().WriteInstanceData(ctx);
    return outcome;
}

} // namespace tarn::setup
