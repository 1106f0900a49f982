/*
 * Carries the engine's requests to the shell: trace lines and settings blocks go to the shared
 * trace log, progress and cancel state to the progress store, dialogs to the dialog manager, and
 * component data to the shell state's component list. Progress reported from any thread is stored
 * first, then shown by at most one pending refresh queued to the main-thread object.
 */
#include "setup/shell/shell_services.h"

#include "platform/ui/message_box.h"
#include "setup/engine/engine_context.h"
#include "setup/engine/script_error.h"
#include "setup/shell/instance_data.h"
#include "setup/shell/language_dialog.h"
#include "setup/system/process_helpers.h"

namespace tarn::setup {

ShellServices::ShellServices(EngineContext& ctx, ShellState& state, DialogManager& dialogs)
    : m_ctx(ctx)
    , m_state(state)
    , m_dialogs(dialogs)
{
}

void ShellServices::WriteTraceLog(const QString& line)
{
    // While a script runs, each trace line gets two more spaces of indent.
    m_state.traceLog.WriteTraceLog(m_ctx.run.TraceLogFile, m_scriptNesting ? QStringLiteral("  ") + line : line);
}

void ShellServices::SetProgressStatus(const QString& text, qint64 position, qint64 maximum, qint64 minimum)
{
    m_state.progress.SetProgressStatus(text, position, maximum, minimum);
    // exchange returns the old flag: when a refresh is already queued, it will read these new
    // values, so no second one is added.
    if (m_refreshQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        &m_mainThread,
        [this] {
            // The flag is cleared before the refresh, so an update that arrives during it queues
            // another.
            m_refreshQueued.store(false);
            // Nothing is redrawn once the engine is no longer busy.
            if (m_ctx.busy.load())
                RefreshProgressDialog(kProgressStoredValues, true, 0, 0, 0);
        },
        Qt::QueuedConnection);
}

void ShellServices::RefreshProgressDialog(const QString& text, bool handOverCancel, qint64 position, qint64 maximum,
                                          qint64 minimum)
{
    if (!m_ctx.run.SilentMode)
        m_dialogs.RefreshProgressDialog(text, handOverCancel, position, maximum, minimum);
}

int ShellServices::GetCancelState()
{
    return m_state.progress.GetCancelState();
}

bool ShellServices::AwaitCancelAnswer()
{
    return m_state.progress.AwaitCancelAnswer();
}

qintptr ShellServices::ShowDialog(const QString& key, QString* customText, bool wait)
{
    // A cancel confirmed during an earlier step is dropped before the next dialog shows.
    m_state.progress.clearCancel();
    qintptr result = 0;
    // A dialog the manager cannot show ends the script step with the general setup failure
    // message.
    if (!m_dialogs.ShowDialog(key, customText, wait, &result))
        throw ScriptError(m_ctx.messages.text(Message::GeneralSetupFailure));
    return result;
}

void ShellServices::ShowErrorMessage(const QString& text, const QString& caption)
{
    tarn::ui::MessageBox(text, caption, tarn::ui::Icon::Critical);
}

std::optional<QString> ShellServices::ChooseLanguage(const QStringList& languages, const QString& preselected)
{
    return ChooseSetupLanguage(m_ctx.messages, languages, preselected);
}

void ShellServices::RunBootStrap(EngineContext& context)
{
    tarn::setup::RunBootStrap(context, m_state.components, m_state.products);
}

void ShellServices::WriteInstanceData(EngineContext& context)
{
    KeepInstanceData(context, m_state.components);
}

bool ShellServices::RebootComputer(QString* error)
{
    return RebootWindows(error);
}

void ShellServices::FreeDialogs()
{
    m_dialogs.FreeDialogs();
}

void ShellServices::ClearComponents()
{
    // Only ComponentSizes survives the clear: it is copied out and then put back.
    const QStringList sizes = m_state.components.ComponentSizes;
    m_state.components.clear();
    m_state.components.ComponentSizes = sizes;
}

void ShellServices::RefreshEngineCacheVariables(EngineContext& context)
{
    tarn::setup::RefreshEngineCacheVariables(context, m_engineCacheTexts);
}

void ShellServices::WriteInstanceDataFile(EngineContext& context, const QString& nativeFile, bool omitDataFolder, bool anew)
{
    tarn::setup::WriteInstanceData(context, m_state.components, nativeFile, omitDataFolder, anew);
}

void ShellServices::ReadInstanceDataFile(EngineContext& context, const QString& nativeFile, bool merge, bool keepSizes)
{
    tarn::setup::ReadInstanceData(context, m_state.components, nativeFile, merge, keepSizes);
}

void ShellServices::PreparePatchRun(EngineContext& context)
{
    LoadInstalledEngineCache(context, m_state.components);
}

void ShellServices::WriteTraceSettingsBlock(const TraceSettingsBlock& block)
{
    m_state.traceLog.WriteSettingsBlock(m_ctx.run.TraceLogFile, block);
}

} // namespace tarn::setup
