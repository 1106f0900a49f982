// What the menus and buttons start, bound to the program's pieces: the connection
// dialogs and routines, the settings traffic and files, the print-out, and the PID
// window and metering loops that the screens hand in.
#pragma once

#include "configurator/link/connection/connection_context.h"
#include "configurator/link/files/settings_files.h"
#include "configurator/link/files/upgrade_state.h"
#include "configurator/screens/printout/print_dialog_controller.h"
#include "configurator/screens/printout/print_out_state.h"
#include "configurator/screens/screen_boxes.h"
#include "configurator/link/transfer/transfer_context.h"
#include "configurator/mainwin/build_info.h"
#include "configurator/mainwin/main_window_parts.h"

#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace tarn::link {
class ResponseWindow;
}

namespace tarn::mainwin {

class MainWindowController;

struct ProgramParts {
    tarn::link::LinkState& link;
    tarn::link::ConnectionState& connection;
    tarn::link::PortHolder& holder;
    tarn::link::RegulatorLink& exchange;
    tarn::link::WaitBoxService& waitBox;
    tarn::screens::ScreenBoxes& boxes;
};

class ProgramOperations : public Operations, public tarn::screens::printout::PrintOutHost {
public:
    ProgramOperations(ProgramParts parts, BuildInfoTexts info);
    ~ProgramOperations() override;

    // The main window the dialogs belong to and the logic the routines report to.
    void Bind(MainWindowController& controller, QWidget* window);
    // The PID window and the metering loops, which the screens own.
    void SetScreenHooks(std::function<void()> pidWindow, std::function<void()> runMetering,
                        std::function<void()> runStepResponse)
    {
        pidWindow_ = std::move(pidWindow);
        runMetering_ = std::move(runMetering);
        runStepResponse_ = std::move(runStepResponse);
    }

    tarn::link::ConnectionContext connectionContext();
    tarn::link::TransferContext transferContext();

    void ShowPassword() override;
    void ShowCommunications() override;
    void ShowPortSettings() override;
    void ShowChangePassword() override;
    void ShowNewVersionFound(const QString& firmwareVersion) override;
    void ShowTerminal() override;
    void CloseCommunications() override;
    QString QueryAccessLevel() override;
    void ReadAllSettings() override;
    void SendScreenData() override;
    void SaveToEEPROM() override;
    void OpenSettingsFile() override;
    void SaveSettingsFile() override;
    BackupResult BackupSettingsBeforeUpgrade() override;
    void RestoreSettingsAfterUpgrade() override;
    void ShowPrintDialogs() override;
    void ShowPIDForm() override;
    void RunMetering() override;
    void RunStepResponseMetering() override;
    void ShowAbout() override;

    // tarn::screens::printout::PrintOutHost
    std::array<QString, 4> BuildInfo() const override { return info_; }
    QString CommonDialogFileName() const override { return commonDialogFileName_; }
    void SetCommonDialogFileName(const QString& fileName) override { commonDialogFileName_ = fileName; }
    std::optional<QString> ShowSaveDialog(const tarn::link::FileDialogRequest& request) override;
    // The main window's shared file dialogs; the chosen name stays for the next use.
    std::optional<QString> ShowOpenDialog(const tarn::link::FileDialogRequest& request);

private:
    ProgramParts p_;
    BuildInfoTexts info_;
    MainWindowController* controller_ = nullptr;
    QWidget* window_ = nullptr;
    std::unique_ptr<tarn::link::ResponseWindow> terminal_;
    tarn::link::SettingsFileState files_;
    tarn::link::UpgradeState upgrade_;
    tarn::screens::printout::PrintOutState printOut_;
    QString commonDialogFileName_;
    std::function<void()> pidWindow_;
    std::function<void()> runMetering_;
    std::function<void()> runStepResponse_;
};

} // namespace tarn::mainwin
