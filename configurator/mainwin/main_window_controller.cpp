/*
 * Holds the main window's logic. It reacts to the menus, toolbar and screen bar through the view
 * interface, drives the screens through the screen host and longer tasks through Operations, and
 * keeps its state in the shared context (link flags, state, metering, exchange, wait box, timers
 * and port holder). Screen changes, metering on and off, connecting, closing, the firmware loader
 * and the exit all read and write the same link flags, so their order matters. Metering stops
 * before another screen shows, an Analysis step returns to nominal before a close, and the
 * regulator is logged off before the port closes.
 */
#include "configurator/mainwin/main_window_controller.h"

#include "configurator/link/common/number_routines.h"
#include "configurator/link/common/timing.h"
#include "configurator/link/connection/connection_state.h"
#include "configurator/link/exchange_flags.h"
#include "configurator/link/initialize_globals.h"
#include "configurator/link/link_state.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/regulator_link.h"
#include "configurator/link/wait_box.h"
#include "configurator/mainwin/flag_timers.h"
#include "configurator/mainwin/instructions.h"
#include "platform/ui/message_box.h"
#include "platform/ui/unattended_answers.h"
#include "platform/ui/wait.h"

#include <QCoreApplication>

namespace tarn::mainwin {

using tarn::link::Screen;
using tarn::link::ScreenNumber;
using tarn::ui::Answer;
using tarn::ui::Buttons;
using tarn::ui::Icon;

namespace {

// Where each screen sits inside the main window (twips).
struct ScreenSpot {
    double top;
    double left;
};
// Indexed by ScreenNumber and passed to PrepareScreen as top and left, so the order must follow
// the screen numbers.
constexpr std::array<ScreenSpot, ScreenCount> ScreenPlacements{{
    {130, -25}, {130, -25}, {130, -25}, {50, -15}, {130, -10}, {125.5, -25},
}};

// How long the loader's wait sleeps between looks when its process sends no signal.
constexpr int LoaderLookMs = 500;

// A close or Exit from its first step to its last. Its questions and waits run the
// event loop; whatever the user does meanwhile in the window (Enter in the box that
// kept the focus, a click, a menu) and whatever a screen would send by itself must not
// reach the regulator between the close's own lines, nor after them. The question of a
// window's close belongs to the Exit it starts: keys that reach the window the moment
// the question is answered must not slip in before the Exit itself, so the scopes nest.
class EndingInProgress {
public:
    // Only the outermost scope (Ending not yet set) raises Ending and holds the window's input. An
    // inner scope, such as ExitApplication inside QueryClose, does nothing, so the hold lasts from
    // the question to the last step of the exit.
    EndingInProgress(tarn::link::LinkState& link, MainWindowView& view)
        : link_(link), view_(view), outermost_(!link.Ending)
    {
        if (!outermost_)
            return;
        link_.Ending = true;
        view_.HoldUserInput(true);
    }
    // Releases in reverse order: input first, then the Ending flag.
    ~EndingInProgress()
    {
        if (!outermost_)
            return;
        view_.HoldUserInput(false);
        link_.Ending = false;
    }
    EndingInProgress(const EndingInProgress&) = delete;
    EndingInProgress& operator=(const EndingInProgress&) = delete;

private:
    tarn::link::LinkState& link_;
    MainWindowView& view_;
    const bool outermost_;
};

} // namespace

// A status of exactly 0, 1 or 2 gives black and any other value gives red; the test is exact, so
// 2.5 is red.
QColor AlarmColourForStatus(double status)
{
    const bool quiet = status == 0 || status == 1 || status == 2;
    return quiet ? QColor(0, 0, 0) : QColor(255, 0, 0);
}

// Converts only the text before the first "STATUS" and prints it with up to 15 significant digits;
// for example, a reply beginning "2STATUS" passes "2" to ConvertToNumber. If "STATUS" is absent,
// indexOf gives -1 and left(-1) returns the whole reply.
QString StatusTextFromReply(const QString& reply, QChar decimalSeparator)
{
    const QString before = reply.left(reply.indexOf(QLatin1String("STATUS")));
    const double value = tarn::link::ConvertToNumber(before, decimalSeparator);
    return QString::number(value, 'g', 15).trimmed();
}

MainWindowController::MainWindowController(MainWindowContext context, MainWindowView& view, ScreenHost& screens,
                                           Operations& ops, LoaderProcess& loader)
    : c_(context), view_(view), screens_(screens), ops_(ops), loader_(loader)
{
}

MainWindowController::~MainWindowController() = default;

void MainWindowController::SetFileDialogs(FileDialog open, FileDialog save)
{
    openDialog_ = std::move(open);
    saveDialog_ = std::move(save);
}

// Turning it on creates the busy pointer once, and turning it on again while one exists does
// nothing. Turning it off destroys it, so calls do not nest.
void MainWindowController::SetHourglass(bool on)
{
    if (on && !hourglass_)
        hourglass_.emplace();
    else if (!on)
        hourglass_.reset();
}

// Asks the port holder rather than the CommPortOpen flag that the flows keep; CloseConnection and
// ExitApplication test this before logging off and closing.
bool MainWindowController::PortOpen() const
{
    return c_.holder.isOpen();
}

// Handles whatever events are queued at this moment, including user input that is not held.
void MainWindowController::ProcessPendingEvents()
{
    QCoreApplication::processEvents();
}

// ---------------------------------------------------------------- start-up

void MainWindowController::Start()
{
    // Sets up the shared globals with this controller as both service objects, before the window
    // reads its saved position through SetPosition.
    tarn::link::InitializeGlobals(c_.link, *this, *this);
    InitMainWindow();
}

void MainWindowController::InitMainWindow()
{
    tarn::link::LoadScreenPosition(*this);
    view_.SetCaption(MainWindowTexts::BaseCaption());
    view_.SetControlVisible(Control::MeteringMenu, false);
}

// ---------------------------------------------------------------- screens

void MainWindowController::SetScreenMarks(Screen screen, bool on)
{
    view_.SetScreenMenuChecked(ScreenNumber(screen), on);
    view_.SetScreenButtonPressed(ScreenNumber(screen), on);
}

void MainWindowController::ShowScreen(Screen screen)
{
    // The old screen loses its marks, and the current screen stays unset with the bar disabled
    // while the new one is prepared; both are restored only at the end.
    if (c_.state.CurrentScreen)
        SetScreenMarks(*c_.state.CurrentScreen, false);
    c_.state.CurrentScreen.reset();
    view_.SetControlEnabled(Control::ScreenBar, false);

    const ScreenSpot& place = ScreenPlacements[std::size_t(ScreenNumber(screen))];
    screens_.PrepareScreen(screen, place.top, place.left);
    // The Analysis and Protection screens hide the Metering form.
    if (screen == Screen::Analysis || screen == Screen::Protection)
        screens_.HideScreenForm(Screen::Metering);
    view_.SetControlEnabled(Control::PidButton, false);
    c_.state.CurrentScreen = screen;
    // CurrentScreenIndex keeps the last screen even while CurrentScreen is unset; CloseConnection
    // uses it to show that screen again.
    c_.state.CurrentScreenIndex = screen;
    // Only the System Configuration and Metering forms are shown here; for the others, callers
    // call ShowCurrentScreen afterwards.
    if (screen == Screen::SystemConfig || screen == Screen::Metering) {
        screens_.ShowScreenForm(screen);
        if (screen == Screen::Metering)
            SetHourglass(false);
    }
    screens_.RefreshScreen(screen);

    view_.SetCaption(MainWindowTexts::BaseCaption() + QStringLiteral(" - ") + screens_.ScreenCaption(screen));
    view_.SetControlEnabled(Control::ScreenBar, true);
    SetScreenMarks(screen, true);
}

void MainWindowController::ShowCurrentScreen()
{
    if (c_.state.CurrentScreen)
        screens_.ShowScreenForm(*c_.state.CurrentScreen);
}

std::optional<Screen> MainWindowController::CurrentScreenTag() const
{
    return c_.state.CurrentScreen;
}

Screen MainWindowController::CurrentScreenIndex() const
{
    return c_.state.CurrentScreenIndex;
}

QString MainWindowController::CurrentScreenName() const
{
    if (!c_.state.CurrentScreen)
        return {};
    // Screen number 3 gives "ORVA03".
    return QStringLiteral("ORVA0%1").arg(ScreenNumber(*c_.state.CurrentScreen));
}

void MainWindowController::ReturnAnalysisToNominal()
{
    // Does nothing unless an Analysis step is active.
    if (!c_.metering.AnalysisActive)
        return;
    // Cleared first: a return that could not be sent sets it again.
    c_.metering.AnalysisActive = false;
    screens_.ReturnToNominal();
}

// Metering is flagged as running and another screen was asked for: metering stops.
// The request ends there only when the loop really runs below it; a loop that has
// already ended would otherwise swallow the request.
bool MainWindowController::StopMeteringForRequest()
{
    const bool loopRuns = c_.state.MeteringLoopActive;
    c_.link.MeterCount = 0;
    c_.link.MeteringOn = false;
    ToggleMetering();
    return loopRuns;
}

void MainWindowController::ScreenButtonPressed(int number)
{
    const std::optional<Screen> pressed = tarn::link::ScreenFromNumber(number);
    if (!pressed)
        return;
    const Screen i = *pressed;
    // While the busy pointer is up, the press is undone and nothing else happens.
    if (tarn::ui::BusyPointer::isBusy()) {
        view_.SetScreenButtonPressed(number, false);
        return;
    }
    if (i != Screen::Analysis)
        ReturnAnalysisToNominal();
    c_.metering.RequestedScreen = i;

    // With the port open, a request for another screen stops running metering, or ends a running
    // step response on Analysis. A Metering request toggles metering. The bar then stays disabled
    // until the block below runs.
    if (c_.link.CommPortOpen) {
        if (i != Screen::Metering) {
            if (c_.link.MeteringRunning && c_.link.MeteringOn) {
                if (StopMeteringForRequest())
                    return;
            } else if (c_.link.StepResponseRunning && c_.state.CurrentScreenIndex == Screen::Analysis) {
                screens_.HideScreenForm(Screen::Analysis);
                SetHourglass(false);
                c_.link.StepResponseRunning = false;
            }
        } else {
            c_.link.MeterCount = 0;
            // Flipping MeteringOn picks what ToggleMetering does: with the caption Enable it
            // starts metering, with Disable it stops it.
            c_.link.MeteringOn = !c_.link.MeteringOn;
            ToggleMetering();
            // A request that stopped metering from inside the loop has changed the
            // requested screen; the Metering screen stays on view until the next one.
            c_.metering.RequestedScreen = i;
        }
        view_.SetControlEnabled(Control::ScreenBar, false);
    }

    if (!tarn::ui::BusyPointer::isBusy()) {
        SetHourglass(true);
        // A different screen is shown. The same screen only gets its marks set again.
        if (CurrentScreenTag() != c_.metering.RequestedScreen)
            ShowScreen(c_.metering.RequestedScreen);
        else if (c_.state.CurrentScreen)
            SetScreenMarks(*c_.state.CurrentScreen, true);
        c_.waitBox.Hide();
        view_.SetControlEnabled(Control::ScreenBar, true);
        ShowCurrentScreen();
        SetHourglass(false);
    }
}

void MainWindowController::ScreenMenuChosen(int number)
{
    const std::optional<Screen> chosen = tarn::link::ScreenFromNumber(number);
    if (!chosen)
        return;
    const Screen i = *chosen;
    // Unlike the screen button, the menu records the request before returning Analysis to nominal.
    // It also stops metering whenever it runs, whatever MeteringOn says.
    c_.metering.RequestedScreen = i;
    if (i != Screen::Analysis)
        ReturnAnalysisToNominal();

    if (c_.link.CommPortOpen) {
        view_.SetControlEnabled(Control::ScreenBar, true);
        if (i == Screen::Metering) {
            c_.link.MeterCount = 0;
            c_.link.MeteringOn = !c_.link.MeteringOn;
            ToggleMetering();
        } else if (c_.link.MeteringRunning) {
            if (StopMeteringForRequest())
                return;
        }
    }

    if (!tarn::ui::BusyPointer::isBusy()) {
        SetHourglass(true);
        // A running step response is ended and the busy pointer stays up until the end; otherwise
        // the pointer is dropped at once.
        if (c_.link.StepResponseRunning)
            c_.link.StepResponseRunning = false;
        else
            SetHourglass(false);
        c_.exchange.Delay(tarn::scaledMs(20));
        if (CurrentScreenTag() != i) {
            ShowScreen(i);
            ShowCurrentScreen();
        }
        // Choosing Analysis from the menu starts step-response metering at once; the screen button
        // does not.
        if (c_.metering.RequestedScreen == Screen::Analysis) {
            c_.link.StepResponseRunning = true;
            screens_.ShowScreenForm(Screen::Analysis);
            ops_.RunStepResponseMetering();
        }
        view_.SetControlEnabled(Control::ScreenBar, true);
        SetHourglass(false);
    }
}

// ---------------------------------------------------------------- metering

void MainWindowController::ToggleMetering()
{
    // Acts on the caption together with MeteringOn. Caption Enable with MeteringOn true starts
    // metering, caption Disable with MeteringOn false stops it, and the other two pairs do
    // nothing, so callers flip MeteringOn first.
    const QString caption = view_.MeteringEnableCaption();
    if (caption == MainWindowTexts::EnableMetering() && c_.link.MeteringOn) {
        SetHourglass(true);
        c_.link.MeteringOn = true;
        ShowScreen(Screen::Metering);
        view_.SetMeteringEnableCaption(MainWindowTexts::DisableMetering());
        EnableMeteringControls(true);
        c_.link.MeteringEnabled = c_.link.MeteringOn;
        tarn::ui::Beep();
        // MeteringLoopActive is saved and restored around the loop, so a start nested inside a
        // running loop leaves the outer loop's flag set when it returns.
        const bool outer = c_.state.MeteringLoopActive;
        c_.state.MeteringLoopActive = true;
        ops_.RunMetering();
        c_.state.MeteringLoopActive = outer;
        SetHourglass(false);
    } else if (caption == MainWindowTexts::DisableMetering() && !c_.link.MeteringOn) {
        // Stopping only stops the metering timer, disables the metering controls and sets the
        // caption back to Enable, all under the wait box.
        SetHourglass(true);
        c_.waitBox.SetCaption(QStringLiteral("Terminate Metering"));
        c_.waitBox.Show();
        c_.timers.StopMeteringTimer();
        ProcessPendingEvents();
        EnableMeteringControls(false);
        view_.SetMeteringEnableCaption(MainWindowTexts::EnableMetering());
        SetHourglass(false);
        c_.waitBox.Hide();
        c_.waitBox.SetCaption(tarn::link::WaitBoxRestingCaption);
    }
    if (c_.link.MeteringRunning) {
        ProcessPendingEvents();
        ShowCurrentScreen();
    }
}

void MainWindowController::MeteringEnableClicked()
{
    ReturnAnalysisToNominal();
    c_.link.MeterCount = 0;
    // Each click flips MeteringOn, so clicks alternate between start and stop while the caption
    // follows.
    c_.link.MeteringOn = !c_.link.MeteringOn;
    ToggleMetering();
}

void MainWindowController::EnableMeteringControls(bool enabled)
{
    screens_.EnableMeteringControls(enabled);
}

void MainWindowController::EnableAnalysisLabels(bool enabled)
{
    if (CurrentScreenTag() == Screen::Analysis)
        screens_.EnableAnalysisLabels(enabled);
}

QString MainWindowController::MeteringEnableCaption() const
{
    return view_.MeteringEnableCaption();
}

void MainWindowController::SetMeteringEnableCaption(const QString& caption)
{
    view_.SetMeteringEnableCaption(caption);
}

void MainWindowController::RunStepResponseMetering()
{
    ops_.RunStepResponseMetering();
}

void MainWindowController::StopAnalysisTimer()
{
    c_.timers.AnalysisTimerOnly().stop();
    // Raising the tick after stopping lets a wait on AnalysisTimerTick end as if the timer had
    // fired.
    c_.timers.AnalysisTimerTick = true;
}

void MainWindowController::DisableAnalysisStatusLabels()
{
    if (CurrentScreenTag() == Screen::Analysis)
        screens_.EnableAnalysisLabels(false, true);
}

void MainWindowController::RefreshMeteringSetpointBoxes()
{
    screens_.RefreshMeteringSetpointBoxes();
}

int MainWindowController::AnalysisTab() const
{
    return screens_.AnalysisTab();
}

// ---------------------------------------------------------------- alarm poll

void MainWindowController::PollAlarmStatus()
{
    // DeviceBusy is set for the whole poll and cleared on both returns.
    c_.link.DeviceBusy = true;
    QString& status = c_.metering.MeterText[tarn::metering::StatusTextIndex];
    const QString old = status;
    const std::optional<tarn::link::ExchangeReply> sent =
        c_.exchange.TrySendCommand(QStringLiteral("STATUS"), QStringLiteral(">"), tarn::timing().StatusTimeoutMs);
    if (!sent) {
        // Another exchange is talking; the next tick polls again.
        c_.link.DeviceBusy = false;
        return;
    }
    // Only a reply that contains "STATUS" changes the kept status text; the lamps are coloured
    // from that text in every case.
    if (sent->isReply() && sent->text.contains(QLatin1String("STATUS")))
        status = StatusTextFromReply(sent->text, c_.link.DecimalSeparator);
    else if (sent->failed() || sent->text.contains(u'>'))
        status = old;
    tarn::link::NoteAlarmPoll(c_.link, *sent);

    const QColor colour = AlarmColourForStatus(tarn::link::ConvertToNumber(status, c_.link.DecimalSeparator));
    if (const std::optional<Screen> screen = CurrentScreenTag()) {
        screens_.SetAlarmLampColour(*screen, 0, colour);
        // Lamp 0 is always set; Adjustments also sets lamps 1 and 2, Analysis lamps 1 to 3, and
        // the other screens no more.
        const int extraLamps = *screen == Screen::Adjustments ? 2 : *screen == Screen::Analysis ? 3 : 0;
        for (int lamp = 1; lamp <= extraLamps; ++lamp)
            screens_.SetAlarmLampColour(*screen, lamp, colour);
    }
    c_.link.DeviceBusy = false;
}

// ---------------------------------------------------------------- menus

void MainWindowController::EnableMenus(const QString& mode)
{
    // Only the mode "Close", in any case, means connected. Open is disabled, and the close,
    // exchange, port and password items, the Metering menu and the three data buttons are enabled.
    // Any other text, such as "False", does the reverse.
    const bool open = mode.compare(QLatin1String("Close"), Qt::CaseInsensitive) == 0;
    view_.SetControlEnabled(Control::CommOpen, !open);
    for (Control item : {Control::CommClose, Control::CommGetFromTarn, Control::CommSendToTarn,
                         Control::CommPortConfig, Control::CommPasswd})
        view_.SetControlEnabled(item, open);
    view_.SetControlVisible(Control::MeteringMenu, open);
    for (Control button : {Control::GetFromTarnButton, Control::SendToTarnButton, Control::EepromButton})
        view_.SetControlEnabled(button, open);
}

void MainWindowController::ApplyConnectionMenus(bool open)
{
    EnableMenus(open ? QStringLiteral("Close") : QStringLiteral("False"));
}

void MainWindowController::SetBootLoadEnabled(bool enabled)
{
    // While the loader runs, Boot Load stays off whatever the caller asks.
    view_.SetControlEnabled(Control::BootLoad, enabled && !c_.state.LoaderRunning);
}

void MainWindowController::SetScreenBarEnabled(bool enabled)
{
    view_.SetControlEnabled(Control::ScreenBar, enabled);
}

void MainWindowController::SetFactoryMenuVisible(bool visible)
{
    view_.SetControlVisible(Control::FactoryMenu, visible);
    view_.SetControlEnabled(Control::FactoryMenu, visible);
}

void MainWindowController::ShowPrintDialogs()
{
    SetHourglass(false);
    ops_.ShowPrintDialogs();
}

void MainWindowController::FileOpen()
{
    ops_.OpenSettingsFile();
}

void MainWindowController::FileSave()
{
    ops_.SaveSettingsFile();
}

void MainWindowController::FileExit()
{
    ProcessPendingEvents();
    ExitApplication();
}

void MainWindowController::ExitWithoutQuestions()
{
    const tarn::ui::UnattendedAnswers answers;
    ExitApplication();
}

void MainWindowController::ConnectRs232()
{
    if (c_.state.LoaderRunning)
        return;
    SetHourglass(false);
    ops_.ShowPassword();
    // Goes on only when the password gives GLOBAL access.
    if (!c_.link.AccessLevel.contains(QLatin1String("GLOBAL")))
        return;
    ops_.ShowCommunications();
    c_.state.UnitFirmwareLevel = c_.connection.CompatibilityLevel;
    // At a compatibility level of 3 or more the flow ends right after the communications dialog,
    // without reading the settings.
    if (c_.state.UnitFirmwareLevel >= 3)
        return;
    // If the dialog left the port closed, Boot Load is offered again and communications are
    // closed; otherwise Boot Load is barred and all settings are read under the wait box.
    if (!c_.link.CommPortOpen) {
        SetBootLoadEnabled(true);
        ops_.CloseCommunications();
    } else {
        SetBootLoadEnabled(false);
        c_.waitBox.Show();
        ops_.ReadAllSettings();
    }
    SetHourglass(false);
    // On the Metering screen, edits are allowed, and with the port open MeteringOn is flipped and
    // toggled, which starts metering if it was off.
    if (CurrentScreenTag() == Screen::Metering) {
        c_.link.EditsEnabled = true;
        if (c_.link.CommPortOpen) {
            c_.link.MeterCount = 0;
            c_.link.MeteringOn = !c_.link.MeteringOn;
            ToggleMetering();
        }
    }
    if (!tarn::ui::BusyPointer::isBusy()) {
        SetHourglass(true);
        if (CurrentScreenTag() != c_.metering.RequestedScreen)
            ShowScreen(c_.metering.RequestedScreen);
        view_.SetControlEnabled(Control::ScreenBar, true);
        c_.waitBox.Hide();
        ShowCurrentScreen();
        SetHourglass(false);
    }
}

// Ends the logon on the regulator: the "Exit" exchange, then the "access" line.
void MainWindowController::LogOffRegulator()
{
    c_.exchange.SendCommand(QStringLiteral("Exit"), QStringLiteral("EXIT"), c_.link.ReplyTimeoutMs);
    c_.exchange.Delay(tarn::timing().LineSettleMs);
    c_.exchange.WriteStraight(QByteArrayLiteral("access\r"));
    c_.exchange.Delay(tarn::timing().LineSettleMs);
}

void MainWindowController::CloseConnection()
{
    const EndingInProgress ending(c_.link, view_);
    c_.connection.MasterLogon = false;
    // While metering is on, the close is handed to CloseCommunications and the logon password is
    // dropped, without the EEPROM question.
    if (c_.link.MeteringOn) {
        ProcessPendingEvents();
        ops_.CloseCommunications();
        c_.connection.LogonPassword.clear();
        return;
    }
    if (!PortOpen())
        return;
    // A stepped setpoint must not stay in the regulator, nor be saved into its EEPROM.
    ReturnAnalysisToNominal();
    const Answer answer = tarn::ui::MessageBox(MainWindowTexts::CloseEepromQuestion(), MainWindowTexts::EepromTitle(),
                                               Icon::None, Buttons::YesNo, Answer::Yes);
    // The alarm poll stops after the answer, before the save and log-off exchanges.
    screens_.StopAlarmPoll();
    if (answer == Answer::Yes) {
        c_.waitBox.Show();
        SetHourglass(true);
        ops_.SaveToEEPROM();
        c_.waitBox.SetCaption(QStringLiteral("Closing Comm"));
    }
    EnableMenus(QStringLiteral("False"));
    // The log-off is sent only while the link flag says open, but the "help" line goes out in
    // either case.
    if (c_.link.CommPortOpen)
        LogOffRegulator();
    c_.exchange.WriteStraight(QByteArrayLiteral("help\r"));
    c_.exchange.Delay(tarn::timing().LineSettleMs);
    // Pending waits end before the port closes.
    c_.exchange.EndAllWaits();
    c_.holder.port().close();
    c_.link.CommPortOpen = false;

    // Shows the last screen again, now without a connection.
    ShowScreen(c_.state.CurrentScreenIndex);
    SetHourglass(false);
    c_.waitBox.Hide();
    c_.waitBox.SetCaption(tarn::link::WaitBoxRestingCaption);
    screens_.ShowDisconnectedVersion();
    SetBootLoadEnabled(true);
    if (CurrentScreenTag() == Screen::Analysis)
        screens_.EnableAnalysisLabels(false, true);
    ShowCurrentScreen();
    tarn::ui::MessageBox(QStringLiteral("TarnQ750 Communications terminated."), QStringLiteral("Comm Closed"),
                         Icon::Information);
}

void MainWindowController::CommSendToTarn()
{
    ops_.SendScreenData();
}

void MainWindowController::CommPortConfiguration()
{
    ops_.ShowPortSettings();
}

void MainWindowController::CommPasswordChange()
{
    ops_.ShowChangePassword();
}

void MainWindowController::FactoryTerminal()
{
    if (c_.state.LoaderRunning)
        return;
    ops_.ShowTerminal();
}

void MainWindowController::FactoryDefault()
{
    if (!c_.link.CommPortOpen)
        return;
    c_.link.AccessLevel = ops_.QueryAccessLevel();
    const auto allowed = [this] {
        return c_.link.AccessLevel.contains(QLatin1String("SETTING")) ||
               c_.link.AccessLevel.contains(QLatin1String("GLOBAL"));
    };
    // The password box is shown until SETTING or GLOBAL is granted; TIMEOUT or Cancel ends the
    // flow without sending anything.
    while (!allowed()) {
        ops_.ShowPassword();
        if (c_.link.AccessLevel.contains(QLatin1String("TIMEOUT")) ||
            c_.link.AccessLevel.contains(QLatin1String("Cancel")))
            return;
        // The answer is upper-cased before the startsWith test, so a level given in lower case
        // still breaks out, while allowed() matches only the upper-case words.
        c_.link.AccessLevel = c_.link.AccessLevel.toUpper();
        if (c_.link.AccessLevel.startsWith(QLatin1String("SETTING")) ||
            c_.link.AccessLevel.startsWith(QLatin1String("GLOBAL")))
            break;
    }
    // Sent as a bare line without waiting for a reply, then followed by a pause.
    c_.exchange.WriteStraight(QByteArrayLiteral("Defaultall\r"));
    c_.exchange.Delay(tarn::timing().FactoryCommandPauseMs);
}

void MainWindowController::FactoryReadOnly()
{
    if (!c_.link.CommPortOpen)
        return;
    // Drops the logon with a bare Exit line and marks the level READ ONLY without asking the
    // regulator.
    c_.exchange.WriteStraight(QByteArrayLiteral("Exit\r"));
    c_.link.AccessLevel = QStringLiteral("READ ONLY");
    c_.exchange.Delay(tarn::timing().FactoryCommandPauseMs);
}

void MainWindowController::HelpInstructions()
{
    ShowInstructions();
}

void MainWindowController::HelpAbout()
{
    ops_.ShowAbout();
}

// ---------------------------------------------------------------- firmware loader

void MainWindowController::BootLoad()
{
    // Runs only with the port closed and after a Yes; the default answer is No.
    if (c_.state.LoaderRunning)
        return;
    const Answer answer = tarn::ui::MessageBox(MainWindowTexts::UploadQuestion(), MainWindowTexts::UploadTitle(),
                                               Icon::Critical, Buttons::YesNo, Answer::No);
    // Skipped on any other answer or while connected. A backup that finds the calibration out of
    // range, or could not open the port, also ends the flow before the loader starts.
    if (answer != Answer::Yes || c_.link.CommPortOpen)
        return;
    const Operations::BackupResult backup = ops_.BackupSettingsBeforeUpgrade();
    if (backup.calibrationOutOfRange || !backup.portOpened)
        return;

    // While the loader owns the regulator's port nothing here may open it.
    c_.state.LoaderRunning = true;
    view_.SetControlEnabled(Control::CommOpen, false);
    view_.SetControlEnabled(Control::BootLoad, false);
    QString error;
    const bool started = loader_.Start(&error);
    if (started) {
        // Each WaitUntil returns after at most LoaderLookMs; the loop repeats until IsRunning
        // turns false.
        while (loader_.IsRunning())
            tarn::ui::WaitUntil([this] { return !loader_.IsRunning(); }, LoaderLookMs);
    }
    // The flag and the two items are restored whether or not the start succeeded. Settings are
    // restored only after a loader that ran.
    c_.state.LoaderRunning = false;
    view_.SetControlEnabled(Control::CommOpen, !c_.link.CommPortOpen);
    view_.SetControlEnabled(Control::BootLoad, !c_.link.CommPortOpen);
    if (!started) {
        tarn::ui::MessageBox(MainWindowTexts::LoaderNotStarted(error), MainWindowTexts::UploadTitle(),
                             Icon::Critical);
        return;
    }
    ops_.RestoreSettingsAfterUpgrade();
}

// ---------------------------------------------------------------- toolbar and buttons

void MainWindowController::ToolbarClicked(int button)
{
    // Button 0 only reports that it is not active; 1 opens, 2 saves and 3 prints. Any other index
    // returns without enabling the bar again.
    switch (button) {
    case 0:
        c_.waitBox.Hide();
        view_.SetControlEnabled(Control::ScreenBar, true);
        tarn::ui::MessageBox(MainWindowTexts::ButtonNotActive(), QStringLiteral("TarnQ750"), Icon::None);
        SetHourglass(false);
        break;
    case 1:
        FileOpen();
        break;
    case 2:
        ops_.SaveSettingsFile();
        break;
    case 3:
        ShowPrintDialogs();
        break;
    default:
        return;
    }
    view_.SetControlEnabled(Control::ScreenBar, true);
}

void MainWindowController::PidClicked()
{
    SetHourglass(true);
    ops_.ShowPIDForm();
    SetHourglass(false);
    // Focus goes to the gain box once ShowPIDForm has returned.
    screens_.FocusGainBox();
}

void MainWindowController::GetFromTarnClicked()
{
    ops_.ReadAllSettings();
    ShowCurrentScreen();
}

void MainWindowController::EepromClicked()
{
    view_.SetControlEnabled(Control::ScreenBar, false);
    ops_.SaveToEEPROM();
    view_.SetControlEnabled(Control::ScreenBar, true);
}

void MainWindowController::SendToTarnClicked()
{
    view_.SetControlEnabled(Control::ScreenBar, false);
    ops_.SendScreenData();
    if (c_.state.CurrentScreenIndex == Screen::SystemConfig)
        screens_.UpdateVARValue();
    view_.SetControlEnabled(Control::ScreenBar, true);
}

void MainWindowController::RecoverFromWaitBox()
{
    c_.waitBox.Hide();
    view_.SetControlEnabled(Control::ScreenBar, true);
}

// ---------------------------------------------------------------- exit

bool MainWindowController::QueryClose()
{
    // The question runs inside the ending scope, and ExitApplication's scope nests inside it, so
    // input stays held from the question to the end; No keeps the window open.
    const EndingInProgress ending(c_.link, view_);
    const Answer answer =
        tarn::ui::MessageBox(MainWindowTexts::ExitQuestion(), view_.Caption(), Icon::Question, Buttons::YesNo);
    if (answer != Answer::Yes)
        return false;
    ExitApplication();
    return true;
}

void MainWindowController::ExitApplication()
{
    // With the port open, metering is turned off, the Analysis step returned, the EEPROM question
    // asked, the alarm poll stopped, the regulator logged off and the port closed. In every case
    // the position is saved, the window minimized and the program ended.
    const EndingInProgress ending(c_.link, view_);
    ProcessPendingEvents();
    if (PortOpen()) {
        // Metering is stopped by its flag only, and the line is then given time to settle.
        if (c_.link.MeteringOn) {
            c_.link.MeteringOn = false;
            ProcessPendingEvents();
            EnableMeteringControls(false);
            view_.SetMeteringEnableCaption(MainWindowTexts::EnableMetering());
            c_.exchange.Delay(tarn::timing().LineSettleMs);
        }
        // A stepped setpoint must not stay in the regulator, nor be saved into its EEPROM.
        ReturnAnalysisToNominal();
        SetHourglass(true);
        // The default is Yes, so the EEPROM is saved unless the user declines.
        const Answer answer = tarn::ui::MessageBox(MainWindowTexts::ExitEepromQuestion(),
                                                   MainWindowTexts::EepromTitle(), Icon::None, Buttons::YesNo,
                                                   Answer::Yes);
        screens_.StopAlarmPoll();
        if (answer == Answer::Yes) {
            SetHourglass(true);
            c_.waitBox.SetCaption(QStringLiteral("Saving to EEPROM"));
            c_.waitBox.Show();
            ops_.SaveToEEPROM();
        }
        c_.waitBox.SetCaption(QStringLiteral("Quit TarnQ750"));
        LogOffRegulator();
        SetHourglass(false);
        c_.waitBox.Hide();
        c_.exchange.EndAllWaits();
        c_.holder.port().close();
        c_.link.CommPortOpen = false;
    }
    tarn::link::SaveScreenPosition(*this);
    view_.Minimize();
    view_.EndProgram();
}

// ---------------------------------------------------------------- shared values

tarn::link::MainWindowServices::WindowPlacement MainWindowController::Placement() const
{
    return view_.Placement();
}

void MainWindowController::SetPosition(int top, int left)
{
    view_.SetPosition(top, left);
}

std::array<QString, 4> MainWindowController::BuildInfo() const
{
    return buildInfo_;
}

std::optional<QString> MainWindowController::ShowOpenDialog(const tarn::link::FileDialogRequest& request)
{
    // Without an installed dialog function the request gives no file.
    return openDialog_ ? openDialog_(request) : std::nullopt;
}

std::optional<QString> MainWindowController::ShowSaveDialog(const tarn::link::FileDialogRequest& request)
{
    return saveDialog_ ? saveDialog_(request) : std::nullopt;
}

void MainWindowController::ShowDisconnectedVersion()
{
    screens_.ShowDisconnectedVersion();
}

void MainWindowController::ClearFailedBox()
{
    screens_.ClearFailedBox();
}

void MainWindowController::ShowConnectedVersion(const QString& firmwareVersion)
{
    screens_.ShowConnectedVersion(firmwareVersion);
}

void MainWindowController::ShowNewVersionFound(const QString& firmwareVersion)
{
    ops_.ShowNewVersionFound(firmwareVersion);
}

void MainWindowController::CloseCommunications()
{
    ops_.CloseCommunications();
}

QString MainWindowController::QueryAccessLevel()
{
    return ops_.QueryAccessLevel();
}

} // namespace tarn::mainwin
