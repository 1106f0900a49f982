// The main window's logic: start-up, screen switching, the menus, toolbar and screen
// bar, the metering switch, the alarm poll, the connection's open and close, the
// firmware loader run and the orderly exit. It is the main window the link and the
// screens talk to; the Qt window only forwards its events here.
#pragma once

#include "configurator/link/connection/connection_context.h"
#include "configurator/link/connection/registry_store.h"
#include "configurator/link/main_window_services.h"
#include "configurator/link/transfer/transfer_context.h"
#include "configurator/mainwin/main_window_parts.h"
#include "configurator/mainwin/main_window_state.h"
#include "configurator/mainwin/main_window_view.h"
#include "configurator/metering/metering_state.h"
#include "platform/ui/busy_pointer.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace tarn::link {
struct ConnectionState;
struct LinkState;
class RegulatorLink;
class PortHolder;
class WaitBoxService;
}

namespace tarn::mainwin {

class FlagTimers;

struct MainWindowContext {
    tarn::link::LinkState& link;
    tarn::link::ConnectionState& connection;
    MainWindowState& state;
    tarn::metering::MeteringState& metering;
    tarn::link::PortHolder& holder;
    tarn::link::RegulatorLink& exchange;
    tarn::link::WaitBoxService& waitBox;
    FlagTimers& timers;
};

struct MainWindowTexts {
    static QString BaseCaption() { return QStringLiteral("TALLIS RADADIVI TarnQ750"); }
    static QString EnableMetering() { return QStringLiteral("&Enable Metering"); }
    static QString DisableMetering() { return QStringLiteral("&Disable Metering"); }
    static QString ExitQuestion() { return QStringLiteral("Exit this application?"); }
    static QString ExitEepromQuestion()
    {
        return QStringLiteral("Do you want to save the current settings into EEPROM before closing this application?\r\n");
    }
    static QString CloseEepromQuestion()
    {
        return QStringLiteral("Do you want to save the current settings into EEPROM?\r\n");
    }
    static QString EepromTitle() { return QStringLiteral("Save to EEPROM?"); }
    static QString ButtonNotActive() { return QStringLiteral("This button is not active."); }
    static QString UploadQuestion()
    {
        return QStringLiteral("Make sure your TARN-Q750 device is disconnected with Generator and Bus and your current "
                              "settings are saved into a file. Do you want to continue ?");
    }
    static QString UploadTitle() { return QStringLiteral("TARN-Q750 Embedded Software Uploading"); }
    static QString LoaderNotStarted(const QString& reason)
    {
        return QStringLiteral("The firmware loader could not be started: %1\r\nThe settings of the unit were not "
                              "changed.").arg(reason);
    }
};

// Alarm light colours: black for no alarm, red for an alarm.
QColor AlarmColourForStatus(double status);
// The status value the poll takes from a "STATUS" reply: the text before the first
// "STATUS" as a plain number.
QString StatusTextFromReply(const QString& reply, QChar decimalSeparator);

class MainWindowController : public tarn::link::MainWindowServices,
                             public tarn::link::WindowGeometry,
                             public tarn::link::ConnectionScreens,
                             public tarn::link::ConnectionControl {
public:
    MainWindowController(MainWindowContext context, MainWindowView& view, ScreenHost& screens, Operations& ops,
                         LoaderProcess& loader);
    ~MainWindowController() override;

    // Start-up after the splash: start-up values, the first screen, the stored position.
    void Start();
    void InitMainWindow();

    // Screen requests from the screen bar (button i pressed) and the Screens menu.
    void ScreenButtonPressed(int screen);
    void ScreenMenuChosen(int screen);

    // Menus.
    void FileOpen();
    void FileSave();
    void FilePrint() { ShowPrintDialogs(); }
    void FileExit();
    // Told to end from outside (a signal): File > Exit with no one to ask, every box
    // taking its default answer (see tarn::ui::UnattendedAnswers).
    void ExitWithoutQuestions();
    void ConnectRs232();
    void CloseConnection();
    void CommSendToTarn();
    void CommPortConfiguration();
    void CommPasswordChange();
    void MeteringEnableClicked();
    void FactoryTerminal();
    void FactoryDefault();
    void FactoryReadOnly();
    void BootLoad();
    void HelpInstructions();
    void HelpAbout();

    // Toolbar and screen-bar command buttons.
    void ToolbarClicked(int button);
    void PidClicked();
    void GetFromTarnClicked();
    void EepromClicked();
    void SendToTarnClicked();
    // A click on the screen bar or a double-click on the background: recovers from a
    // wait box left on the screen.
    void RecoverFromWaitBox();

    // The user closes the main window: true when the program is to end.
    bool QueryClose();
    void ExitApplication();

    void EnableMenus(const QString& mode);
    void ShowPrintDialogs();
    void EnableAnalysisLabels(bool enabled);

    // tarn::link::MainWindowServices
    void ShowScreen(tarn::link::Screen screen) override;
    void ShowCurrentScreen() override;
    std::optional<tarn::link::Screen> CurrentScreenTag() const override;
    QString CurrentScreenName() const override;
    tarn::link::Screen CurrentScreenIndex() const override;
    void ApplyConnectionMenus(bool open) override;
    void SetBootLoadEnabled(bool enabled) override;
    void SetScreenBarEnabled(bool enabled) override;
    void SetFactoryMenuVisible(bool visible) override;
    void EnableMeteringControls(bool enabled) override;
    void ToggleMetering() override;
    QString MeteringEnableCaption() const override;
    void SetMeteringEnableCaption(const QString& caption) override;
    void RunStepResponseMetering() override;
    void StopAnalysisTimer() override;
    void DisableAnalysisStatusLabels() override;
    void RefreshMeteringSetpointBoxes() override;
    int AnalysisTab() const override;
    void PollAlarmStatus() override;
    void ShowDisconnectedVersion() override;
    void ClearFailedBox() override;
    WindowPlacement Placement() const override;
    void SetPosition(int top, int left) override;
    std::array<QString, 4> BuildInfo() const override;
    std::optional<QString> ShowOpenDialog(const tarn::link::FileDialogRequest& request) override;
    std::optional<QString> ShowSaveDialog(const tarn::link::FileDialogRequest& request) override;

    // tarn::link::ConnectionScreens
    void ShowConnectedVersion(const QString& firmwareVersion) override;
    void ShowNewVersionFound(const QString& firmwareVersion) override;

    // tarn::link::ConnectionControl
    void CloseCommunications() override;
    QString QueryAccessLevel() override;

    // The program's version texts, filled by the splash.
    void SetBuildInfo(const std::array<QString, 4>& info) { buildInfo_ = info; }
    // The file dialogs the settings files use (the Qt window sets them).
    using FileDialog = std::function<std::optional<QString>(const tarn::link::FileDialogRequest&)>;
    void SetFileDialogs(FileDialog open, FileDialog save);

    MainWindowView& view() { return view_; }

private:
    void SetHourglass(bool on);
    bool PortOpen() const;
    void ReturnAnalysisToNominal();
    void LogOffRegulator();
    bool StopMeteringForRequest();
    void SetScreenMarks(tarn::link::Screen screen, bool on);
    void ProcessPendingEvents();

    MainWindowContext c_;
    MainWindowView& view_;
    ScreenHost& screens_;
    Operations& ops_;
    LoaderProcess& loader_;
    std::optional<tarn::ui::BusyPointer> hourglass_;
    std::array<QString, 4> buildInfo_{};
    FileDialog openDialog_;
    FileDialog saveDialog_;
};

} // namespace tarn::mainwin
