// Plug-in commands: a command the script names as a plug-in command runs the plug-in
// library of its parameter block on a worker thread and takes back the variables the
// plug-in returns.
#include "platform/text/ansi_code_page.h"
#include "setup/engine/command_call.h"
#include "setup/engine/installed_product.h"
#include "setup/engine/language_file.h"
#include "setup/engine/script_error.h"
#include "setup/engine/worker.h"
#include "setup/fileutil/file_utilities.h"
#include "setup/media/web_media.h"
#include "setup/programs/plugin_library.h"
#include "setup/programs/program_commands.h"
#include "setup/system/wow64_mode.h"

#include <atomic>
#include <cstdio>

namespace tarn::setup {

namespace {

const QString kMissingLibrary =
    QStringLiteral("Unable to load plug-in library. Please rebuild your project and make sure all required "
                   "plug-ins are installed.\r\rAction skipped");

class PluginWorker;

// The worker of the one plug-in run in progress, for the progress callback, which a
// plug-in calls without any context of ours.
std::atomic<PluginWorker*> g_runningPlugin{nullptr};

class PluginWorker : public Worker {
public:
    PluginWorker(EngineContext& ctx, QString library, QString state, QString parameters, std::int32_t* value)
        : m_ctx(ctx), m_library(std::move(library)), m_state(std::move(state)), m_parameters(std::move(parameters)),
          m_value(value), m_parent(static_cast<std::intptr_t>(ctx.CurrentDialogWindow))
    {
    }

    QString result;
    QString failure;

    void progress(std::int32_t position, const QString& text)
    {
        m_ctx.services().SetProgressStatus(text, position, 100, 1);
    }

protected:
    void Execute() override
    {
        g_runningPlugin.store(this);
        const std::int32_t length = RunPluginLibrary(m_parent, m_library, m_state, m_parameters, &pluginProgress,
                                                     m_value, result, &failure);
        g_runningPlugin.store(nullptr);
        // A plug-in that failed hands the variables back as they were.
        if (length == -1)
            result = m_state;
    }

private:
    static std::int32_t pluginProgress(std::int32_t position, const char* text)
    {
        PluginWorker* worker = g_runningPlugin.load();
        if (!worker)
            return 0;
        worker->progress(position, tarn::text::DecodeAnsiText(QByteArray(text ? text : "")));
        return worker->terminated() ? 0 : 1;
    }

    EngineContext& m_ctx;
    QString m_library;
    QString m_state;
    QString m_parameters;
    std::int32_t* m_value;
    std::intptr_t m_parent;
};

// The value every plug-in call gets the address of: zero when the process starts,
// then what the plug-ins left there. Plug-ins keep it between their commands; the
// setup program never reads it.
std::int32_t& pluginValue()
{
    static std::int32_t value = 0;
    return value;
}

bool holdsProductCode(const QString& folder, const QString& productCode)
{
    return !productCode.isEmpty() && FileExistsAnsi(AddTrailingBackslash(folder) + productCode);
}

// Asks for the setup sources until a folder with the product's code file is chosen.
// False when none was: always so in a silent run, which shows nothing.
bool locateSources(CommandCall& call, QString& mediaRoot)
{
    EngineContext& ctx = call.ctx;
    const QString code = ctx.lists.productCode;
    for (;;) {
        QString folder;
        if (!BrowseForFolder(ctx.messages.text(17), QString(), folder, nullptr, ctx.run.SilentMode))
            return false;
        folder = AddTrailingBackslash(folder);
        if (holdsProductCode(folder, code)) {
            mediaRoot = folder;
            break;
        }
        if (holdsProductCode(folder + QStringLiteral("data\\"), code)) {
            mediaRoot = folder + QStringLiteral("data\\");
            break;
        }
    }
    ctx.run.DataFolder = mediaRoot;
    return true;
}

// Where the sources of an installed product (cache mode 3) lie: the folder of its
// registered setup program, unless the "/p=" folder is given, unless the data folder
// holds the product's code file. Empty when none of them is known.
QString installedSources(EngineContext& ctx)
{
    ScriptVariables& v = ctx.ScriptVariables;
    const bool allUsers = ScriptTextToBool(v.GetExpandedVariable(QStringLiteral("ALLUSERS")));
    QString candidate = InstalledProductFolder(v.GetExpandedVariable(QStringLiteral("TITLE")), ScopeForAllUsers(allUsers));
    if (!ctx.run.SourcesFolder.isEmpty())
        candidate = AddTrailingBackslash(ctx.run.SourcesFolder);
    if (holdsProductCode(ctx.run.DataFolder, ctx.lists.productCode))
        candidate = AddTrailingBackslash(ctx.run.DataFolder);
    return candidate;
}

// The library's Windows path.
QString libraryPath(CommandCall& call)
{
    EngineContext& ctx = call.ctx;
    const QString media = ctx.lists.ScriptCommandMedia.value(call.index());
    const QString pair = call.param(2);
    if (media.isEmpty())
        return AddTrailingBackslash(ctx.run.SupportFolder) + ExtractFileName(pair);

    FetchCommandMedia(ctx, media);
    QString mediaRoot = AddTrailingBackslash(ctx.run.DataFolder);
    QString path = mediaRoot + media + pair;
    if (ctx.lists.cacheMode == 3 && !FileExistsAnsi(path)) {
        const QString candidate = installedSources(ctx);
        if (!candidate.isEmpty()) {
            ctx.run.DataFolder = candidate;
            mediaRoot = candidate;
            path = mediaRoot + media + pair;
        }
    }
    while (!FileExistsAnsi(path)) {
        if (!locateSources(call, mediaRoot))
            throw ScriptError(ctx.messages.text(18));
        path = mediaRoot + media + pair;
    }
    return path;
}

void runPluginCommand(CommandCall& call)
{
    EngineContext& ctx = call.ctx;
    const QString path = libraryPath(call);
    if (!FileExistsAnsi(path)) {
        ShowCommandError(ctx, kMissingLibrary);
        return;
    }
    const QString state = ctx.ScriptVariables.SaveVariablesToText();
    PluginWorker worker(ctx, NativePath(path), state, call.param(1), &pluginValue());
    {
        Wow64Scope scope(ctx, Wow64Scope::Both);
        RunWorker(ctx, worker, true);
    }
    if (!worker.failure.isEmpty())
        ctx.services().WriteTraceLog(QStringLiteral("Plug-in ") + path + QStringLiteral(": ") + worker.failure);
    if (worker.result.isEmpty())
        throw ScriptError(ctx.messages.text(Message::GeneralSetupFailure));
    ctx.ScriptVariables.LoadVariablesFromText(worker.result);
}

} // namespace

void ShowCommandError(EngineContext& ctx, const QString& text)
{
    if (ctx.run.SilentMode) {
        QString line = text;
        line.replace(u'\r', u' ');
        ctx.services().WriteTraceLog(line);
        std::fprintf(stderr, "%s\n", qUtf8Printable(line));
        return;
    }
    ctx.services().ShowErrorMessage(text, GetWizardCaption(ctx.wizardTitle, ctx.wizardTitleOnly));
}

void AddPluginCommands(CommandTable& table)
{
    table.setPluginHandler(runPluginCommand);
}

} // namespace tarn::setup
