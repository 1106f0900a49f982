/*
 * Runs the installer for one request and reports how it ended: -1 for failure, 0 for a cancel, 1
 * for done and 2 for done with a restart needed. ApplyInstallerChanges writes a temporary variable
 * file, edits the package through a copy, builds the installer properties from the product's
 * state, and runs the installer on an InstallerWorker whose external UI goes through the shared
 * handler. Every function here reaches the same InstallerBackEnd through BackEndOf, so its
 * handler, instance and sources folder carry from the command code into the run. Service rows and
 * environment changes are applied only after a run that did not fail or get cancelled.
 */
#include "setup/installer/installer_run.h"

#include "platform/installer/installer.h"
#include "platform/paths/native_files.h"
#include "platform/paths/paths.h"
#include "platform/process/processor_binding.h"
#include "platform/registry/registry.h"
#include "platform/ui/message_box.h"
#include "setup/engine/engine_context.h"
#include "setup/engine/language_file.h"
#include "setup/engine/script_variables.h"
#include "setup/engine/worker.h"
#include "setup/installer/installed_environment.h"
#include "setup/installer/package_edit_copy.h"
#include "setup/installer/variable_file.h"
#include "setup/services/service_rows.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

namespace tarn::setup {

namespace {

namespace result = tarn::installer::result;

// An empty path stays empty, so callers can still test isEmpty; "C:\a" becomes "C:\a\", and
// "C:\a\" is left as it is.
QString withBackslash(QString path)
{
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    return path;
}

// The installer's result codes this installer gives, with the system's texts.
const QMap<unsigned, QString>& resultTexts()
{
    // Built once. Any code that is not in this map gets the generic text in InstallerResultText.
    static const QMap<unsigned, QString> texts = {
        {result::UserExit, QStringLiteral("User cancelled installation.")},
        {result::InstallFailure, QStringLiteral("Fatal error during installation.")},
        {result::UnknownProduct,
         QStringLiteral("This action is only valid for products that are currently installed.")},
        {result::PackageOpenFailed,
         QStringLiteral("This installation package could not be opened. Verify that the package exists and that you "
                        "can access it, or contact the application vendor to verify that this is a valid Windows "
                        "Installer package.")},
        {result::PatchPackageOpenFailed,
         QStringLiteral("This patch package could not be opened. Verify that the patch package exists and that you "
                        "can access it, or contact the application vendor to verify that this is a valid Windows "
                        "Installer patch package.")},
        {result::PatchTargetNotFound,
         QStringLiteral("The upgrade cannot be installed by the Windows Installer service because the program to be "
                        "upgraded may be missing, or the upgrade may update a different version of the program. "
                        "Verify that the program to be upgraded exists on your computer and that you have the correct "
                        "upgrade.")},
    };
    return texts;
}

// The box of the handler, shown by the main thread (the installer runs on the worker).
int showInstallerBox(const QString& text, const QString& caption, unsigned style)
{
    using tarn::ui::Answer;
    using tarn::ui::Buttons;
    using tarn::ui::Icon;
    static const Buttons buttons[] = {Buttons::Ok,    Buttons::OkCancel, Buttons::AbortRetryIgnore,
                                      Buttons::YesNoCancel, Buttons::YesNo, Buttons::RetryCancel};
    // The low four bits pick the buttons, and values 6 to 15 fall back to Ok. The next four bits
    // pick the icon. For example, style 0x24 gives YesNo buttons with a Question icon.
    const Buttons b = buttons[(style & 0xF) < 6 ? (style & 0xF) : 0];
    const unsigned iconBits = style & 0xF0;
    const Icon icon = iconBits == 0x10 ? Icon::Critical
                      : iconBits == 0x20 ? Icon::Question
                      : iconBits == 0x30 ? Icon::Warning
                      : iconBits == 0x40 ? Icon::Information
                                         : Icon::None;
    Answer answer = Answer::Ok;
    auto show = [&] { answer = tarn::ui::MessageBox(text, caption, icon, b); };
    // On the main thread the box is shown directly, because a blocking queued call to the main
    // thread from the main thread itself would never return. From the worker, the call blocks
    // until the box is closed, so answer is set before it is read.
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        show();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), show, Qt::BlockingQueuedConnection);
    // Each answer becomes a number from 1 to 7. An answer that is not listed gives 1, the same as
    // Ok.
    switch (answer) {
    case Answer::Ok: return 1;
    case Answer::Cancel: return 2;
    case Answer::Abort: return 3;
    case Answer::Retry: return 4;
    case Answer::Ignore: return 5;
    case Answer::Yes: return 6;
    case Answer::No: return 7;
    }
    return 1;
}

// Runs the installer on the worker. The caller reads code and ran only after RunWorker has
// returned.
class InstallerWorker : public Worker {
public:
    InstallerWorker(EngineContext& ctx, InstallerBackEnd& backEnd, tarn::installer::PropertyList properties,
                    QString packageNative, QString traceNative, bool patch)
        : ctx_(ctx), backEnd_(backEnd), properties_(std::move(properties)), package_(std::move(packageNative)),
          trace_(std::move(traceNative)), patch_(patch)
    {
    }

    // The installer's result. It means something only when ran is true.
    unsigned code = 0;
    // Stays false when the worker was terminated before the installer started. This lets the
    // caller tell that early cancel apart from a UserExit the installer itself returned.
    bool ran = false;

protected:
    void Execute() override
    {
        if (terminated())
            return; // cancelled before the installer started
        // The installer is no part of the program's own binding to one processor.
        tarn::process::ReleaseProcessorBinding();
        tarn::installer::Installer installer;
        // With no trace path, the installer writes no log of its own.
        if (!trace_.isEmpty())
            installer.enableLog(trace_);
        // Every installer message goes through the back end's handler, which takes its silence and
        // caption from ApplyInstallerChanges. The progress callback forwards the status, then
        // answers true only while this worker is not terminated and the wizard has no cancel
        // confirmed.
        installer.setExternalUi(
            [this](unsigned type, const QString& text) {
                return backEnd_.handler.handle(type, text, showInstallerBox,
                                               [this](const QString& t, qint64 p, qint64 max, qint64 min) {
                                                   ctx_.services().SetProgressStatus(t, p, max, min);
                                                   // The wizard's cancel reaches the installer
                                                   // through this answer; while the question is
                                                   // open the installer waits for it.
                                                   return !terminated() && !ctx_.services().AwaitCancelAnswer();
                                               });
            },
            0x7FDF);
        // Set just before the call, so a termination after this point is judged by the installer's
        // own result code.
        ran = true;
        // A patch run hands the .msp path to applyPatch, and every other run goes through
        // installProduct.
        code = patch_ ? installer.applyPatch(package_, properties_) : installer.installProduct(package_, properties_);
    }

private:
    EngineContext& ctx_;
    // Shared with the caller, which reads lastInstallerError from the handler after the run.
    InstallerBackEnd& backEnd_;
    tarn::installer::PropertyList properties_;
    QString package_;
    QString trace_;
    bool patch_;
};

// Packages held by the installer for a product that is gone: their entries are cleared.
void ClearTempPackages(const QString& productCode)
{
    tarn::registry::Registry reg;
    const QString key = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\TempPackages");
    const QStringList names = reg.valueNames(tarn::registry::Root::LocalMachine, key);
    // Walks the names last to first, deleting each value whose name contains the product code in
    // upper case. The match is case-sensitive, so a name that holds the code in lower case stays.
    for (auto it = names.crbegin(); it != names.crend(); ++it)
        if (it->contains(productCode.toUpper()))
            reg.deleteValue(tarn::registry::Root::LocalMachine, key, *it);
}

} // namespace

// Created on first use and kept in the context, so later calls for the same context see the same
// state.
InstallerBackEnd& BackEndOf(EngineContext& ctx)
{
    if (!ctx.installerBackEnd)
        ctx.installerBackEnd = std::make_shared<InstallerBackEnd>();
    return *ctx.installerBackEnd;
}

QString InstallerResultText(unsigned code)
{
    // A code that is not in the map yields, for example, "The installer ended with error 5". A
    // single full stop at the very end is dropped: "User cancelled installation." loses its stop,
    // while the longer texts with several sentences keep theirs.
    QString text = resultTexts().value(code, QStringLiteral("The installer ended with error %1.").arg(code));
    if (text.indexOf(QLatin1Char('.')) == text.size() - 1)
        text.chop(1);
    return text;
}

bool WasAdvertisedOnly(EngineContext& ctx, bool advertise)
{
    InstallerBackEnd& backEnd = BackEndOf(ctx);
    // An advertise run, or a setup with no engine cache root, is never treated as advertised-only.
    if (advertise || !backEnd.engineCacheRoot)
        return false;
    ScriptVariables& vars = ctx.ScriptVariables;
    const bool allUsers = ScriptTextToBool(vars.GetExpandedVariable(QStringLiteral("ALLUSERS")));
    // The marker is a "__ad" folder inside the product's cache folder, which is named by
    // REVISIONCODE under the root that ALLUSERS picks.
    const QString marker = backEnd.engineCacheRoot(allUsers) + vars.GetExpandedVariable(QStringLiteral("REVISIONCODE"))
        + QStringLiteral("\\__ad");
    return tarn::paths::IsFolderAt(tarn::paths::toNative(marker));
}

int ApplyInstallerChanges(EngineContext& ctx, const InstallerRunRequest& request, QString* resultText)
{
    InstallerBackEnd& backEnd = BackEndOf(ctx);
    ScriptVariables& vars = ctx.ScriptVariables;
    auto variable = [&](const char* name) {
        return vars.VariableExists(QString::fromLatin1(name)) ? vars.GetVariableValue(QString::fromLatin1(name))
                                                              : QString();
    };
    // Clears the previous run's text and installer error, so a fallback text is never taken from
    // an earlier run.
    resultText->clear();
    backEnd.handler.lastInstallerError.clear();
    ctx.services().SetProgressStatus(QString(), -1, -1, -1);

    ClearTempPackages(request.productCode);
    const QString dataFolder = withBackslash(ctx.run.DataFolder);
    const QString sourcesFolder = withBackslash(backEnd.sourcesFolder);
    // Only non-patch runs create a missing data folder.
    if (!dataFolder.isEmpty() && !request.patch)
        tarn::paths::OpenFolderAt(tarn::paths::toNative(dataFolder), tarn::files::MissingFolders::Make, nullptr);
    // This is the package's own folder, for example "C:\setup\data\app.msi" gives
    // "C:\setup\data\". It becomes the second entry of SOURCELIST.
    const QString msiFolder = withBackslash(request.packagePath.left(request.packagePath.lastIndexOf(QLatin1Char('\\'))));
    // The folder above the data folder, from the root of its drive.
    QString above = dataFolder;
    if (above.endsWith(QLatin1Char('\\')))
        above.chop(1);
    // Example: the data folder "D:\media\disk1\data\" gives above "D:\media\disk1\data", then
    // "D:\media\disk1\", and dropping the drive leaves "\media\disk1\". An empty data folder gives
    // an empty media path.
    QString mediaPath = above.left(above.lastIndexOf(QLatin1Char('\\')) + 1);
    if (mediaPath.size() >= 2 && mediaPath[1] == QLatin1Char(':'))
        mediaPath = mediaPath.mid(2);

    // The status line says what is being done, for the person watching the progress page.
    const QString preparing = request.patch                          ? QStringLiteral("Preparing the update")
                              : request.install || request.advertise ? QStringLiteral("Preparing the installation")
                                                                     : QStringLiteral("Preparing the removal");
    ctx.services().SetProgressStatus(preparing, 0, 100, 0);
    // The variable file: the setup's sources, the installer properties of the run and
    // the script's variables that are no installer property.
    VariableRecords records;
    // A patch records the located sources folder, while other runs record the data folder and the
    // media path.
    if (request.patch)
        records = {{QStringLiteral("SourceDir"), sourcesFolder}, {QStringLiteral("SRCDIREX"), sourcesFolder}};
    else
        records = {{QStringLiteral("SourceDir"), dataFolder}, {QStringLiteral("MEDIAPACKAGEPATH"), mediaPath}};
    // Reads the list as name/value pairs, with each value path-expanded. A trailing odd entry is
    // ignored.
    for (int i = 0; i + 1 < request.propertyPairs.size(); i += 2)
        records.append({request.propertyPairs[i], vars.ExpandPath(request.propertyPairs[i + 1])});
    QStringList variablePairs;
    // Every script variable goes to the trace block. SILENT and TITLE are matched in any case and
    // configure the handler. Only names that are not installer properties go into the variable
    // file.
    for (const QString& name : vars.names()) {
        const QString value = vars.GetVariableValue(name);
        variablePairs << name << value;
        if (name.compare(QLatin1String("SILENT"), Qt::CaseInsensitive) == 0)
            backEnd.handler.silent = value.toUpper() == QLatin1String("TRUE");
        if (name.compare(QLatin1String("TITLE"), Qt::CaseInsensitive) == 0)
            backEnd.handler.caption = value;
        if (!IsInstallerPropertyName(name))
            records.append({name, vars.ExpandPath(value)});
    }
    // A silent run forces the handler silent, even when SILENT is not "TRUE".
    if (ctx.run.SilentMode)
        backEnd.handler.silent = true;
    QString error;
    const QString tempNative = tarn::paths::toNative(tarn::paths::specialFolderWindows(tarn::paths::SpecialFolder::Temp));
    const std::optional<QString> variableFile =
        WriteInstallerVariableFile(tempNative, request.productCode, records, &error);
    // A file that could not be written is only logged: the run goes on without it, and the removal
    // later skips it.
    if (!variableFile)
        ctx.services().WriteTraceLog(error);
    ctx.services().SetProgressStatus(preparing, 100, 100, 0);

    const QString packageNative = tarn::paths::toNative(request.packagePath);
    // The edits may run twice (on the copy, then on the package when the copy cannot
    // be used): each run starts from the same queue and instance state.
    const QStringList queued = ctx.installerPropertyQueue;
    const NewInstanceState instanceBefore = backEnd.instance;
    // The queue is cleared for installs so that a later run does not apply the same properties
    // again. A patch keeps the queue, because its edits receive none.
    if (!request.patch)
        ctx.installerPropertyQueue.clear();
    QString editNote;
    // The tables as edited, for the service rows after the installer: the small copy
    // the edits ran on, when they did.
    const EditedTables editedTables = EditPackageThroughCopy(
        packageNative,
        [&](const QString& path) {
            QStringList queue = queued;
            backEnd.instance = instanceBefore;
            // Each attempt copies the saved queue and restores the instance state before editing.
            EditPackageForRun(path, request.patch ? nullptr : &queue, backEnd.instance, ctx.mode64);
        },
        &editNote);
    // The edits of a new instance are the package's own, whichever file took them.
    if (!backEnd.instance.editedPackage.isEmpty())
        backEnd.instance.editedPackage = packageNative;
    if (!editNote.isEmpty())
        ctx.services().WriteTraceLog(editNote);
    // Read before the run: this state chooses between first install, advertised-only and reinstall
    // below.
    const bool installed =
        tarn::installer::Installer::queryProductState(request.productCode) == tarn::installer::state::Installed;

    // The run's properties, each handed over as a pair.
    tarn::installer::PropertyList props;
    // ALLUSERS becomes "1" only for the exact text "TRUE"; any other value passes it as an empty
    // value.
    props.append({QStringLiteral("ALLUSERS"),
                  variable("ALLUSERS") == QLatin1String("TRUE") ? QStringLiteral("1") : QString()});
    auto sourcePairs = [&] {
        props.append({QStringLiteral("SRCDIR"), dataFolder});
        props.append({QStringLiteral("SOURCELIST"), dataFolder + QLatin1Char(';') + msiFolder});
        props.append({QStringLiteral("MEDIAPACKAGEPATH"), mediaPath});
        props.append({QStringLiteral("REBOOT"), QStringLiteral("R")});
    };
    // A patch takes its source folders from the located sources, not the data folder, and passes
    // no SOURCELIST or REBOOT.
    if (request.patch) {
        props.prepend({QStringLiteral("ADDLOCAL"), QStringLiteral("ALL")});
        props.append({QStringLiteral("SRCDIR"), sourcesFolder});
        props.append({QStringLiteral("SRCDIREX"), sourcesFolder});
    } else if (request.install || request.advertise) { // advertising installs too
        for (const char* flag : {"ARPSYSTEMCOMPONENT", "ARPNOREMOVE", "ARPNOMODIFY", "ARPNOREPAIR"})
            props.append({QString::fromLatin1(flag), QStringLiteral("1")});
        props.append({QStringLiteral("ARPINSTALLLOCATION"), request.targetFolder});
        // A product that is not installed gets ADVERTISE or ADDLOCAL set to ALL. An installed but
        // advertised-only product gets ADDLOCAL=ALL with ADVERTISE emptied. Any other installed
        // product gets REINSTALL=ALL in mode "vomus". Each case prepends, so its properties come
        // before the ARP flags.
        if (!installed) {
            props.prepend({request.advertise ? QStringLiteral("ADVERTISE") : QStringLiteral("ADDLOCAL"),
                           QStringLiteral("ALL")});
        } else if (WasAdvertisedOnly(ctx, request.advertise)) {
            props.prepend({QStringLiteral("ADVERTISE"), QString()});
            props.prepend({QStringLiteral("ADDLOCAL"), QStringLiteral("ALL")});
        } else {
            props.prepend({QStringLiteral("REINSTALLMODE"), QStringLiteral("vomus")});
            props.prepend({QStringLiteral("REINSTALL"), QStringLiteral("ALL")});
        }
        sourcePairs();
    } else {
        // A removal takes the same source properties as an install, after REMOVE=ALL.
        props.prepend({QStringLiteral("REMOVE"), QStringLiteral("ALL")});
        sourcePairs();
    }

    QString traceNative;
    if (!ctx.run.TraceLogFile.isEmpty()) {
        // The run's settings, then the installer's own log, in the trace log.
        TraceSettingsBlock block;
        block.wizardCaption = GetWizardCaption(ctx.wizardTitle, ctx.wizardTitleOnly);
        block.time = QDateTime::currentDateTime();
        block.variables = variablePairs;
        block.properties = request.propertyPairs;
        block.packagePath = request.packagePath;
        block.productCode = request.productCode;
        block.dataFolder = dataFolder;
        block.mediaFolder = mediaPath;
        block.installerFolder = msiFolder;
        ctx.services().WriteTraceSettingsBlock(block);
        // A path that starts with "/" is taken as native already and is used as it is.
        traceNative = ctx.run.TraceLogFile.startsWith(QLatin1Char('/')) ? ctx.run.TraceLogFile
                                                                         : tarn::paths::toNative(ctx.run.TraceLogFile);
    }

    // The registry environment is read before beforeInstaller and the run, and compared after a
    // successful run.
    const RegistryEnvironment environmentBefore = ReadRegistryEnvironment();
    // Runs after the package edits, so a cache copy started here contains them.
    if (request.beforeInstaller)
        request.beforeInstaller();
    InstallerWorker worker(ctx, backEnd, props, packageNative, traceNative, request.patch);
    RunWorker(ctx, worker, true);
    // A cancel the installer saw has been rolled back whole; one that came after the
    // installer kept its run changes nothing, and the run counts as done.
    const bool cancelled = worker.ran ? worker.code == result::UserExit : worker.terminated();
    // A cancel before the installer started returns no installer text, so the UserExit text is
    // used.
    if (cancelled && !worker.ran)
        *resultText = InstallerResultText(result::UserExit);
    bool failed = false, restart = false;
    if (worker.ran) {
        // Both restart codes count as success, with a restart needed.
        if (worker.code == result::RestartInitiated || worker.code == result::RestartRequired)
            restart = true;
        else if (worker.code != result::Success) {
            failed = true;
            *resultText = InstallerResultText(worker.code);
        }
    }
    // Order of texts for a failure: the installer's own result text, then the handler's last
    // error, then the general setup failure message.
    if (failed && resultText->isEmpty())
        *resultText = backEnd.handler.lastInstallerError.isEmpty()
                          ? ctx.messages.text(Message::GeneralSetupFailure)
                          : backEnd.handler.lastInstallerError;
    // A one-sentence text loses its final full stop.
    if (!resultText->isEmpty() && resultText->indexOf(QLatin1Char('.')) == resultText->size() - 1)
        resultText->chop(1);
    // The variable file is removed before every return, including a cancel.
    if (variableFile && !tarn::paths::RemoveFileAt(*variableFile, &error))
        ctx.services().WriteTraceLog(error);
    // A cancel returns before the service rows and environment changes, because the installer has
    // rolled its changes back.
    if (cancelled)
        return 0;
    if (failed) {
        // What the installer said goes to the trace log too.
        ctx.services().WriteTraceLog(QStringLiteral("Installer result %1: %2").arg(worker.code).arg(*resultText));
        if (!backEnd.handler.lastInstallerError.isEmpty() && backEnd.handler.lastInstallerError != *resultText)
            ctx.services().WriteTraceLog(backEnd.handler.lastInstallerError);
        // A silent run shows no box: the installer's reason goes to standard error.
        if (backEnd.handler.silent) {
            const QString reason = backEnd.handler.lastInstallerError.isEmpty() ? *resultText
                                                                                : backEnd.handler.lastInstallerError;
            std::fprintf(stderr, "%s\n", qUtf8Printable(reason));
        }
        return -1;
    }
    // Uses the edited copy's tables when the edits ran on one.
    CarryOutServiceRows(ctx, editedTables.path(), request.install, request.advertise);
    PassEnvironmentChanges(environmentBefore, ReadRegistryEnvironment());
    if (restart) {
        ctx.services().WriteTraceLog(QStringLiteral("Installer result %1: a restart is needed").arg(worker.code));
        // The caller reports 2 as REBOOT and 1 as COMPLETE.
        return 2;
    }
    return 1;
}

} // namespace tarn::setup
