// The wizard dialogs the start-up routine preloads and the script shows. The dialog
// manager that builds them from their design files comes with the wizard; until then
// the stand-in below loads nothing and refuses to show a dialog, so an interactive
// run that needs one ends with a clear error while silent runs work fully.
#pragma once

#include <QString>

namespace tarn::setup {

class DialogManager {
public:
    virtual ~DialogManager() = default;
    // Starts the manager with the folder that holds the dialogs' support files.
    virtual void InitDialogs(const QString& supportFolder) = 0;
    // Loads a dialog under its key (the command index as decimal text); the window
    // handle, 0 when nothing was loaded.
    virtual qintptr LoadDialog(const QString& key, const QString& designFile) = 0;
    // False when the dialog cannot be shown; otherwise *result as the interpreter
    // expects it.
    virtual bool ShowDialog(const QString& key, QString* customText, bool wait, qintptr* result) = 0;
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
