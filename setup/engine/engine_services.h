// What the interpreter needs from the rest of the setup program: the trace log, the
// progress display, the cancel state, dialogs, message boxes, the window-message pump,
// the bootstrap and instance data of the engine cache, and the restart of the machine.
// The setup program's shell implements it; the engine ships a null implementation and
// a recording one for tests.
#pragma once

#include "setup/engine/trace_settings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarn::setup {

struct EngineContext;

class EngineServices {
public:
    virtual ~EngineServices() = default;

    // Appends one line (its indentation already in front); nothing when there is no log.
    virtual void WriteTraceLog(const QString& line) { (void)line; }
    // Position -1 keeps the stored numbers; "$IGNORE$" keeps the stored text.
    virtual void SetProgressStatus(const QString& text, qint64 position, qint64 maximum, qint64 minimum)
    {
        (void)text, (void)position, (void)maximum, (void)minimum;
    }
    // Refreshes the current dialog's progress controls at once.
    virtual void RefreshProgressDialog(const QString& text, bool handOverCancel, qint64 position, qint64 maximum, qint64 minimum)
    {
        (void)text, (void)handOverCancel, (void)position, (void)maximum, (void)minimum;
    }
    // -1 when the user asked to cancel, else 1.
    virtual int GetCancelState() { return 1; }
    // Any thread: waits while the user is being asked whether to cancel, so that a run
    // cannot finish behind the question; true when the user asked to cancel.
    virtual bool AwaitCancelAnswer() { return GetCancelState() == -1; }
    // With wait: 2 Cancel, 6 Next, 7 Back, 8 custom button (customText names it).
    // Without wait: the dialog's window handle. Silent runs never get here.
    virtual qintptr ShowDialog(const QString& key, QString* customText, bool wait)
    {
        (void)key, (void)customText;
        return wait ? 6 : 0;
    }
    // An error box (error icon, no owner) with the wizard caption.
    virtual void ShowErrorMessage(const QString& text, const QString& caption) { (void)text, (void)caption; }
    // Handles every pending window message; position is the command loop's position.
    virtual void ProcessPendingMessages(int position);
    // Handles one window message, waiting for one when none is pending.
    virtual void ProcessOneMessage();
    // Asks for the machine's restart (the command loop ends normally afterwards); false
    // with the reason when the request was refused or could not be made. Nothing here
    // can restart a machine.
    virtual bool RebootComputer(QString* error)
    {
        *error = QStringLiteral("this program cannot restart the computer");
        return false;
    }
    // The language selection: nullopt when the user cancelled.
    virtual std::optional<QString> ChooseLanguage(const QStringList& languages, const QString& preselected)
    {
        (void)languages;
        return preselected;
    }
    // Engine cache work that runs around the script.
    virtual void RunBootStrap(EngineContext& context) { (void)context; }
    virtual void WriteInstanceData(EngineContext& context) { (void)context; }
    // Frees the wizard dialogs and the tray icon at the end of a run.
    virtual void FreeDialogs() {}
    // Empties the component lists but their sizes (the start of a script).
    virtual void ClearComponents() {}
    // UNINSTALLLINK and ENGINECACHE again from ALLUSERS: a script that changes ALLUSERS
    // moves the engine cache.
    virtual void RefreshEngineCacheVariables(EngineContext& context) { (void)context; }
    // The instance data file (native path) of the run's components, folders and
    // persisted variables; both raise ScriptError for a file that cannot be read or
    // written.
    virtual void WriteInstanceDataFile(EngineContext& context, const QString& nativeFile, bool omitDataFolder, bool anew)
    {
        (void)context, (void)nativeFile, (void)omitDataFolder, (void)anew;
    }
    virtual void ReadInstanceDataFile(EngineContext& context, const QString& nativeFile, bool merge, bool keepSizes)
    {
        (void)context, (void)nativeFile, (void)merge, (void)keepSizes;
    }
    // A patch run (a patch package beside the installer package): the installed
    // product's component selection, sizes and command records from its engine cache.
    virtual void PreparePatchRun(EngineContext& context) { (void)context; }
    // The settings of an installer run, written to the trace log before the
    // installer's own log; creates the log when it is missing.
    virtual void WriteTraceSettingsBlock(const TraceSettingsBlock& block) { (void)block; }
};

} // namespace tarn::setup
