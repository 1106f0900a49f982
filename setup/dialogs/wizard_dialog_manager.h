// The dialog manager of the setup program: it loads every wizard dialog from its
// design file and rule file at start-up, shows and hides them for the script, keeps
// them at one screen position and tracks the window of the current dialog.
#pragma once

#include "setup/shell/dialog_manager.h"

#include <QString>

#include <memory>

namespace tarn::setup {
class CommandTable;
}

namespace tarn::setup::dialogs {

class WizardSession;
class PoolTemplate;

class WizardDialogManager : public DialogManager {
public:
    WizardDialogManager();
    ~WizardDialogManager() override;

    void Attach(EngineContext& context, ShellState& state) override;
    void InitDialogs(const QString& supportFolder) override;
    qintptr LoadDialog(const QString& key, const QString& designFile) override;
    bool ShowDialog(const QString& key, QString* customText, bool wait, qintptr* result) override;
    void RefreshProgressDialog(const QString& text, bool passCancel, qint64 position, qint64 maximum,
                               qint64 minimum) override;
    void FreeDialogs() override;

    void HideDialog(const QString& key);
    WizardSession* session() const { return m_session.get(); }

private:
    void showStep(PoolTemplate& form, bool wasVisible);
    void present(PoolTemplate& form);

    std::unique_ptr<WizardSession> m_session;
};

// Hides the current dialog and the dialog stored under the key.
void HideDialogs(WizardSession& session, const QString& key);

// The script commands of the dialogs, components, message boxes and the tray.
void AddDialogCommands(CommandTable& table);

} // namespace tarn::setup::dialogs
