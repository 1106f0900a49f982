#include "setup/shell/setup_program.h"

#include "platform/archive/archive_library.h"
#include "platform/archive/archive_wrapper.h"
#include "platform/archive/image_overlay.h"
#include "platform/files/file_handle.h"
#include "platform/files/held_name.h"
#include "platform/paths/machine_root_access.h"
#include "platform/paths/native_files.h"
#include "platform/paths/paths.h"
#include "platform/process/processor_binding.h"
#include "platform/registry/registry.h"
#include "platform/ui/message_box.h"
#include "setup/engine/interpreter.h"
#include "setup/engine/language_file.h"
#include "setup/engine/language_names.h"
#include "setup/engine/script_check.h"
#include "setup/engine/script_error.h"
#include "setup/engine/script_reader.h"
#include "setup/fileutil/pending_deletes.h"
#include "setup/dotnet/dotnet_commands.h"
#include "setup/files/file_commands.h"
#include "setup/programs/program_commands.h"
#include "setup/services/service_commands.h"
#include "setup/installer/installer_commands.h"
#include "setup/installer/installer_run.h"
#include "setup/media/retry_forms.h"
#include "setup/media/web_media.h"
#include "setup/shell/engine_cache.h"
#include "setup/iis/iis_commands.h"
#include "setup/system/system_commands.h"
#include "setup/shell/command_line.h"
#include "setup/shell/exit_codes.h"
#include "setup/shell/machine_change_check.h"
#include "setup/shell/support_folder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace tarn::setup {

namespace {

const QString kDisplayDialog = QStringLiteral("Display Dialog");
const QString kNoScriptText = QStringLiteral("For internal use only");

// An error of the start-up routine itself (not of the script).
struct StartupFailure : std::runtime_error {
    explicit StartupFailure(const QString& message) : std::runtime_error(message.toStdString()) {}
};

QString withSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString windowsFolder(const QString& nativeFolder)
{
    QString w = tarn::paths::toWindows(nativeFolder);
    if (!w.endsWith(u'\\'))
        w += u'\\';
    return w;
}

// The user's temporary folder holds the support folders of setups; only its owner
// may look into it. Made and changed through its handle, reached from the machine
// root's: why it cannot be, when it cannot.
QString makePrivate(const QString& nativeFolder)
{
    QString why;
    const tarn::files::FileHandle folder = tarn::paths::OpenFolderAt(nativeFolder, tarn::files::MissingFolders::Make, &why);
    if (!folder)
        return why;
    struct stat st {};
    if (::fstat(folder.get(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::fchmod(folder.get(), st.st_mode & 0700);
    return {};
}

// A silent run shows no message box; its failure still has to reach whoever started it.
void reportToStandardError(const QString& report)
{
    const QByteArray text = (report + u'\n').toLocal8Bit();
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
    std::fflush(stderr);
}

// Whoever meets exit code 15 needs to know whether the resources beside the program are
// damaged (fetch them again) or were made to write outside their folder (distrust them).
QString resourceArchiveFailure(const QString& error, const QString& reason)
{
    const QString detail = reason.isEmpty() ? error : error + QStringLiteral(": ") + reason;
    if (error == tarn::archive::ArchiveErrorText(VAQ_ERROR_UNSAFE_ENTRY))
        return QStringLiteral("the archive is hostile, it would write outside its folder (") + detail + u')';
    if (error == tarn::archive::ArchiveErrorText(VAQ_ERROR_CANNOT_WRITE))
        return QStringLiteral("the support folder cannot be written (") + detail + u')';
    return QStringLiteral("the archive is damaged or no archive this program reads (") + detail + u')';
}

bool showsDialog(const ScriptLists& lists, int index)
{
    return lists.ScriptCommands.at(index) == kDisplayDialog && !lists.isDisabled(index);
}

} // namespace

SetupProgram::SetupProgram(SetupEnvironment environment)
    : m_env(std::move(environment))
    , m_dialogs(m_env.dialogs ? *m_env.dialogs : m_noDialogs)
    , m_services(m_ctx, m_state, m_dialogs)
{
    m_ctx.setServices(&m_services);
    m_state.products = m_env.products;
    AddFileCommands(m_ctx.commands);
    AddIniAndTextFileCommands(m_ctx.commands);
    AddRegistryCommands(m_ctx.commands);
    AddSystemInformationCommands(m_ctx.commands);
    AddPluginCommands(m_ctx.commands);
    AddProgramRunCommands(m_ctx.commands);
    AddServiceCommands(m_ctx.commands);
    AddIisCommands(m_ctx.commands);
    AddDotNetCommands(m_ctx.commands);
    m_dialogs.Attach(m_ctx, m_state);
    AddInstallerCommands(m_ctx.commands);
    AddWebMediaCommands(m_ctx.commands);
    BackEndOf(m_ctx).engineCacheRoot = GetEngineCacheRoot;
    WebMediaOf(m_ctx).engineCacheRoot = GetEngineCacheRoot;
    WebMediaOf(m_ctx).forms = &DialogRetryForms();
}

SetupProgram::~SetupProgram() = default;

void SetupProgram::trace(int level, const QString& tag)
{
    m_services.WriteTraceLog(QString(level * 2, u' ') + tag);
}

void SetupProgram::showError(const QString& text)
{
    // Every failure of the start-up routine leaves its reason in the trace log, and a
    // silent run, which shows no box, on standard error.
    trace(1, QStringLiteral("<SetupError>") + text + QStringLiteral("</SetupError>"));
    if (m_ctx.run.SilentMode) {
        reportToStandardError(text);
        return;
    }
    // The run ends here: behind the box, no form may still say that a wizard is being
    // prepared to install or remove the product.
    hideForms();
    tarn::ui::MessageBox(text, GetWizardCaption(m_ctx.wizardTitle, m_ctx.wizardTitleOnly), tarn::ui::Icon::Critical);
}

int SetupProgram::run()
{
    // A machine root this run may not trust ends it before anything is done, not even the
    // deletions an earlier run left for this start: the reason names the folder, its
    // owner and what to do instead.
    QString rootWhy;
    if (!tarn::paths::OpenMachineRoot(&rootWhy)) {
        const StartupOptions options = ParseCommandLine(m_env.arguments);
        m_ctx.run.SilentMode = options.silent;
        m_ctx.run.TraceLogFile = options.traceLogFile;
        showError(m_ctx.messages.text(5) + rootWhy);
        return kExitStartupException;
    }
    // Files an earlier run could not delete wait for this start.
    for (const QString& why : CarryOutPendingDeletes())
        trace(1, QStringLiteral("A file listed for deletion at this start stays: ") + why);
    const int code = runSteps();
    if (ProcessExitStatus(code) != code)
        trace(0, QStringLiteral("<ExitCode>") + QString::number(code) + QStringLiteral("</ExitCode>"));
    return code;
}

void SetupProgram::computeFolders()
{
    RunState& r = m_ctx.run;
    const QFileInfo program(m_env.programFile);
    m_setupNative = withSlash(program.absolutePath());
    r.SupportFolder.clear();
    r.SetupFolder = windowsFolder(program.absolutePath());
    r.SetupBaseName = program.completeBaseName();
    r.ExeFile = tarn::paths::toWindows(program.absoluteFilePath());
    m_tempNative = tarn::paths::toNative(tarn::paths::specialFolderWindows(tarn::paths::SpecialFolder::Temp));
    const QString unreachable = makePrivate(m_tempNative);
    // A temporary folder that another user owns or may write to could have the support
    // folder swapped under the setup's feet: a private one of the user's own serves
    // instead, for the script's temporary files too.
    m_supportBase = m_tempNative;
    if (!unreachable.isEmpty() || !IsPrivateTemporaryFolder(m_tempNative)) {
        const QString fallback = PrivateFallbackFolder();
        if (!fallback.isEmpty()) {
            m_supportBase = fallback;
            m_baseNote = QStringLiteral("The temporary folder ") + m_tempNative
                + (unreachable.isEmpty() ? QStringLiteral(" is not private to this user")
                                         : QStringLiteral(" cannot be used (") + unreachable + u')')
                + QStringLiteral("; the setup works in ") + fallback;
        }
    }
    r.TempFolder = windowsFolder(m_supportBase);
    r.ResourceArchive = r.SetupFolder + r.SetupBaseName + QStringLiteral(".res");
}

void SetupProgram::loadLanguage()
{
    // The language file travels behind the archive library's image; read in place,
    // it never lands in the shared temporary folder.
    if (m_env.archiveLibraryFile.isEmpty())
        return;
    const auto language = tarn::archive::readOverlay(m_env.archiveLibraryFile);
    if (language && !language->isEmpty())
        LoadLanguageText(m_ctx.messages, *language, LcidToLanguageName(GetUserLanguageId(false)));
}

void SetupProgram::showForms()
{
    if (m_ctx.run.SilentMode || m_noForms || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    m_splash = std::make_unique<SetupSplash>();
    // "REMOVE=TRUE" on the command line starts a removal (the uninstall registration's).
    bool removal = false;
    const QStringList& pairs = m_ctx.run.CommandLineVariables;
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
        removal = removal || (pairs.at(i) == u"REMOVE" && pairs.at(i + 1).compare(u"TRUE", Qt::CaseInsensitive) == 0);
    m_init = std::make_unique<SetupInit>(m_ctx.messages, removal);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    if (m_splash->loadPicture(m_setupNative + QStringLiteral("setup.bmp"))) {
        m_splash->move(area.center() - QPoint(m_splash->width() / 2, m_splash->height() / 2));
        m_splash->show();
        m_init->move(PlaceInitBelowSplash(m_splash->frameGeometry(), m_init->size(), area));
    } else {
        m_init->move(area.center() - QPoint(m_init->width() / 2, m_init->height() / 2));
    }
    m_init->show();
    QCoreApplication::processEvents();
}

void SetupProgram::hideForms()
{
    m_init.reset();
    m_splash.reset();
}

void SetupProgram::makeSupportFolder()
{
    if (!m_baseNote.isEmpty())
        trace(3, QStringLiteral("<PrivateTemp>") + m_baseNote + QStringLiteral("</PrivateTemp>"));
    // A fresh name nobody else can claim or look into, instead of the first free
    // number, which another user could take first.
    // What runs that were killed left behind goes first: nothing else ever removes it.
    const int ended = RemoveEndedRunFolders(m_supportBase);
    if (ended > 0)
        trace(3, QStringLiteral("<EndedRuns>") + QString::number(ended) + QStringLiteral("</EndedRuns>"));
    QString error;
    RemoveOnTerminatingSignals(m_support);
    if (!m_support.create(m_supportBase, &error))
        throw StartupFailure(error);
    m_supportNative = m_support.path();
    m_ctx.run.SupportFolder = windowsFolder(m_supportNative);
}

void SetupProgram::preloadDialogs()
{
    const ScriptLists& lists = m_ctx.lists;
    int count = 0;
    for (int i = 0; i < lists.commandCount(); ++i)
        count += showsDialog(lists, i) ? 1 : 0;
    if (m_init) {
        m_init->progressBar()->setRange(0, count);
        m_init->progressBar()->setValue(count > 0 ? 1 : 0);
    }
    m_dialogs.InitDialogs(m_ctx.run.SupportFolder);
    for (int i = 0; i < lists.commandCount(); ++i) {
        if (!showsDialog(lists, i))
            continue;
        m_dialogs.LoadDialog(QString::number(i), m_ctx.run.SupportFolder + lists.parameter(i, 1) + QStringLiteral(".dfm"));
        if (m_init) {
            m_init->progressBar()->setValue(m_init->progressBar()->value() + 1);
            m_init->repaint();
            if (m_splash && m_splash->isVisible())
                m_splash->repaint();
        }
    }
}

int SetupProgram::prepareAndRun()
{
    RunState& r = m_ctx.run;

    trace(2, QStringLiteral("<StubSize>"));
    // The program reads itself through one handle: a cached setup lies below the machine
    // root, where another account may put something else at its name meanwhile.
    QString programWhy;
    const tarn::files::FileHandle program = tarn::paths::OpenRegularFileAt(m_env.programFile, &programWhy);
    if (!program)
        throw StartupFailure(QStringLiteral("Unable to read the setup program ") + programWhy);
    const QString programName = tarn::files::HeldName(program.get());
    const auto imageSize = tarn::archive::imageFileSize(programName);
    struct stat programStatus {};
    if (!imageSize || ::fstat(program.get(), &programStatus) != 0)
        throw StartupFailure(QStringLiteral("Unable to read the setup program ") + m_env.programFile);
    if (programStatus.st_size == *imageSize) {
        showError(kNoScriptText);
        return kExitNoScript;
    }
    trace(2, QStringLiteral("</StubSize>"));

    trace(2, QStringLiteral("<StubData>"));
    auto script = tarn::archive::readOverlay(programName);
    if (!script)
        throw StartupFailure(QStringLiteral("Unable to read the setup program ") + m_env.programFile);
    trace(2, QStringLiteral("</StubData>"));

    trace(2, QStringLiteral("<GlobalLists>"));
    m_ctx.lists = ParseInstallScript(std::move(*script));
    trace(2, QStringLiteral("</GlobalLists>"));

    // Most commands read or write the machine's registry: one that cannot be used ends
    // the run here with the library's reason, instead of every command failing alone.
    {
        const tarn::registry::Registry registry;
        if (!registry.isOpen())
            throw StartupFailure(registry.lastError());
    }
    if (const std::optional<QString> refusal = MachineChangeRefusal()) {
        showError(*refusal);
        return kExitMayNotChangeMachine;
    }

    trace(2, QStringLiteral("<SupportDir>"));
    makeSupportFolder();
    trace(2, QStringLiteral("</SupportDir>"));

    trace(2, QStringLiteral("<ExtractArchive>"));
    const tarn::files::FileHandle archive =
        tarn::paths::OpenRegularFileAt(m_setupNative + r.SetupBaseName + QStringLiteral(".res"), nullptr);
    if (!archive) {
        showError(m_ctx.messages.text(2));
        return kExitNoResourceArchive;
    }
    QString archiveError;
    QString archiveReason;
    if (!tarn::archive::ExtractArchiveFiles(tarn::files::HeldName(archive.get()), QString(), m_support.handlePath(), true, true,
                                            archiveError, nullptr, {}, {}, {}, {}, &archiveReason)) {
        showError(m_ctx.messages.text(3) + QStringLiteral(": ") + resourceArchiveFailure(archiveError, archiveReason));
        return kExitResourceExtractionFailed;
    }
    trace(2, QStringLiteral("</ExtractArchive>"));

    trace(2, QStringLiteral("<ExtractResource>"));
    QStringList databases;
    for (const char* extension : {".msi", ".msp"})
        if (tarn::paths::IsFileAt(m_setupNative + r.SetupBaseName + QLatin1String(extension)))
            databases << r.SetupBaseName + QLatin1String(extension);
    if (databases.isEmpty()) {
        showError(m_ctx.messages.text(4));
        return kExitNoInstallerDatabase;
    }
    trace(2, QStringLiteral("</ExtractResource>"));
    trace(2, QStringLiteral("<ResourcePath>"));
    for (const QString& name : databases) {
        QString error;
        if (!m_support.copyIn(m_setupNative + name, name, &error))
            throw StartupFailure(QStringLiteral("Unable to copy ") + name + QStringLiteral(" into the support folder: ")
                                 + error);
    }
    trace(2, QStringLiteral("</ResourcePath>"));

    r.DataFolder = r.SetupFolder + QStringLiteral("data\\");

    trace(2, QStringLiteral("<Dialogs>"));
    preloadDialogs();
    trace(2, QStringLiteral("</Dialogs>"));
    hideForms();

    trace(1, QStringLiteral("</SetupSplash>"));
    trace(1, QStringLiteral("<RunScript>"));
    m_services.setScriptNesting(true);
    ScriptOutcome outcome;
    try {
        outcome = RunScript(m_ctx, r.SupportFolder + r.SetupBaseName + QStringLiteral(".msi"));
    } catch (...) {
        m_services.setScriptNesting(false);
        throw;
    }
    m_services.setScriptNesting(false);
    if (outcome == ScriptOutcome::CheckFailed) {
        if (r.SilentMode)
            reportToStandardError(m_ctx.lastScriptError);
        return kScriptCheckExitCode;
    }
    if (outcome == ScriptOutcome::ScriptError && r.SilentMode)
        reportToStandardError(m_ctx.lastScriptError);
    trace(1, QStringLiteral("</RunScript>"));

    trace(1, QStringLiteral("<Free>"));
    m_ctx.lists = ScriptLists();
    trace(1, QStringLiteral("</Free>"));
    return -1;
}

void SetupProgram::cleanUp()
{
    trace(1, QStringLiteral("<CachedSupportDir>"));
    // Through the folder's handle: a link put in place of its path leads nowhere.
    m_support.removeAll();
    trace(1, QStringLiteral("</CachedSupportDir>"));
    trace(0, QStringLiteral("</Kestrel>"));
}

int SetupProgram::runSteps()
{
    tarn::process::BindToFirstProcessor();
    computeFolders();
    loadLanguage();

    const StartupOptions options = ParseCommandLine(m_env.arguments);
    RunState& r = m_ctx.run;
    r.CommandLineTail = CommandLineTail(m_env.arguments);
    r.CommandLineArguments = m_env.arguments;
    r.SilentMode = options.silent;
    r.GpoPath = options.gpoPath;
    r.SfxPath = options.sfxPath;
    r.TraceLogFile = options.traceLogFile;
    r.CommandLineVariables = options.variables;
    r.SourcesFolder = options.sourcesFolder.isEmpty() || options.sourcesFolder.endsWith(u'\\')
        ? options.sourcesFolder
        : options.sourcesFolder + u'\\';
    m_noForms = options.noStartupForms;

    trace(0, QStringLiteral("<Kestrel>"));
    trace(1, QStringLiteral("<SetupSplash>"));
    showForms();

    try {
        const int early = prepareAndRun();
        if (early >= 0) {
            hideForms();
            return early;
        }
    } catch (const ScriptError& e) {
        hideForms();
        showError(m_ctx.messages.text(5) + e.message());
        m_ctx.exitCode = kExitStartupException;
    } catch (const std::exception& e) {
        hideForms();
        showError(m_ctx.messages.text(5) + QString::fromLocal8Bit(e.what()));
        m_ctx.exitCode = kExitStartupException;
    }
    cleanUp();
    return m_ctx.exitCode;
}

} // namespace tarn::setup
