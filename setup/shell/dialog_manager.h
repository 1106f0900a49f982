// The wizard dialogs the start-up routine preloads and the script shows. The real
// manager (setup/dialogs) builds them from their design files; the stand-in below
// loads nothing and shows nothing, for runs and tests that need no dialogs.
#pragma once

#include <QString>

namespace tarn::setup {

struct EngineContext;
struct ShellState;

class DialogManager {
public:
    virtual ~DialogManager() = default;
    // Joins the run: the manager learns the engine and the shell state and plugs its
    // script commands (dialogs, components, message boxes, tray) into the engine.
    virtual void Attach(EngineContext& context, ShellState& state) { (void)context, (void)state; }
    // Starts the manager with the folder that holds the dialogs' support files.
    virtual void InitDialogs(const QString& supportFolder) = 0;
    // Loads a dialog under its key (the command index as decimal text); the window
    // handle. A design file that cannot be read raises an error.
    virtual qintptr LoadDialog(const QString& key, const QString& designFile) = 0;
    // False when the dialog cannot be shown; otherwise *result as the interpreter
    // expects it.
    virtual bool ShowDialog(const QString& key, QString* customText, bool wait, qintptr* result) = 0;
    // Brings the current dialog's progress controls up to date; the cancel request
    // (false in a silent run).
    virtual void RefreshProgressDialog(const QString& text, bool passCancel, qint64 position, qint64 maximum,
                                       qint64 minimum)
    {
        (void)text, (void)passCancel, (void)position, (void)maximum, (void)minimum;
    }
    virtual void FreeDialogs() = 0;
};

class UnavailableDialogManager : public DialogManager {
public:
    void InitDialogs(const QString&) override {}
    qintptr LoadDialog(const QString&, const QString&) override { return 0; }
    bool ShowDialog(const QString&, QString*, bool, qintptr*) override { return false; }
    void FreeDialogs() override {}
};

} // namespace tarn::setup
