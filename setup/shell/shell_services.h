// What the setup program's shell offers the interpreter: the trace log, progress and
// cancel, dialogs, message boxes, the language choice and the engine cache.
#pragma once

#include "setup/engine/engine_services.h"
#include "setup/shell/component_model.h"
#include "setup/shell/dialog_manager.h"
#include "setup/shell/engine_cache.h"
#include "setup/shell/progress_status.h"
#include "setup/shell/trace_log.h"

#include <QObject>

#include <atomic>

namespace tarn::setup {

// The shell's part of one run's state.
struct ShellState {
    TraceLog traceLog;
    ProgressStatus progress;
    ComponentModel components;
    ProductQueries products;
};

class ShellServices : public EngineServices {
public:
    ShellServices(EngineContext& ctx, ShellState& state, DialogManager& dialogs);

    // Lines the interpreter writes are nested one level deeper than their own
    // indentation while the script runs inside the start-up routine's tags.
    void setScriptNesting(bool nested) { m_scriptNesting = nested; }

    void WriteTraceLog(const QString& line) override;
    void SetProgressStatus(const QString& text, qint64 position, qint64 maximum, qint64 minimum) override;
    void RefreshProgressDialog(const QString& text, bool handOverCancel, qint64 position, qint64 maximum,
                               qint64 minimum) override;
    int GetCancelState() override;
    bool AwaitCancelAnswer() override;
    qintptr ShowDialog(const QString& key, QString* customText, bool wait) override;
    void ShowErrorMessage(const QString& text, const QString& caption) override;
    std::optional<QString> ChooseLanguage(const QStringList& languages, const QString& preselected) override;
    void RunBootStrap(EngineContext& context) override;
    void WriteInstanceData(EngineContext& context) override;
    void FreeDialogs() override;
    bool RebootComputer(QString* error) override;
    void ClearComponents() override;
    void RefreshEngineCacheVariables(EngineContext& context) override;
    void WriteInstanceDataFile(EngineContext& context, const QString& nativeFile, bool omitDataFolder,
                               bool anew) override;
    void ReadInstanceDataFile(EngineContext& context, const QString& nativeFile, bool merge, bool keepSizes) override;
    void WriteTraceSettingsBlock(const TraceSettingsBlock& block) override;
    void PreparePatchRun(EngineContext& context) override;

private:
    EngineContext& m_ctx;
    ShellState& m_state;
    DialogManager& m_dialogs;
    bool m_scriptNesting = false;
    EngineCacheTexts m_engineCacheTexts;
    // A progress change from a worker refreshes the dialog on the main thread at once,
    // one refresh queued at a time: the dialog's timer alone ticks too seldom for an
    // installer run that is over in a second.
    QObject m_mainThread;
    std::atomic<bool> m_refreshQueued{false};
};

} // namespace tarn::setup
