// One run of the configurator: its state, port, exchange, wait box, main window and
// the logic that binds them. A test makes a fresh one.
#pragma once

#include "configurator/link/connection/connection_state.h"
#include "configurator/link/link_state.h"
#include "configurator/mainwin/build_info.h"
#include "configurator/mainwin/main_window_parts.h"
#include "configurator/mainwin/main_window_state.h"
#include "configurator/metering/metering_state.h"

#include <memory>

namespace tarn::link {
class PortHolder;
class RegulatorLink;
class WaitBox;
}

namespace tarn::mainwin {

class FlagTimers;
class MainWindow;
class MainWindowController;
class ProgramOperations;
class SettingsScreens;
class Splash;

class Program {
public:
    // `loader` replaces the real firmware loader process (tests).
    explicit Program(std::unique_ptr<LoaderProcess> loader = nullptr);
    ~Program();

    // The start-up sequence: decimal separator, splash (skipped with showSplash false),
    // start-up values, first screen and stored position; then the window is shown.
    void Start(bool showSplash = true);
    // The same with a splash already shown, before this program was built: it stays up
    // for its own time from when it was shown.
    void Start(Splash& shownSplash);
    // A signal asked the program to end: it ends as File > Exit does, without asking
    // (port closed, the regulator logged off), with the status a shell expects after
    // that signal. Later signals while it ends change nothing.
    void EndOnSignal(int signalNumber);

    tarn::link::LinkState link;
    tarn::link::ConnectionState connection;
    MainWindowState state;
    tarn::metering::MeteringState metering;

    tarn::link::PortHolder& holder() { return *holder_; }
    tarn::link::RegulatorLink& exchange() { return *exchange_; }
    tarn::link::WaitBox& waitBox() { return *waitBox_; }
    MainWindow& window() { return *window_; }
    MainWindowController& controller() { return *controller_; }
    SettingsScreens& screens() { return *screens_; }
    ProgramOperations& operations() { return *operations_; }
    FlagTimers& timers() { return *timers_; }

private:
    void start(Splash* splash);

    std::unique_ptr<tarn::link::PortHolder> holder_;
    std::unique_ptr<tarn::link::RegulatorLink> exchange_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<tarn::link::WaitBox> waitBox_;
    std::unique_ptr<FlagTimers> timers_;
    std::unique_ptr<SettingsScreens> screens_;
    std::unique_ptr<ProgramOperations> operations_;
    std::unique_ptr<LoaderProcess> loader_;
    std::unique_ptr<MainWindowController> controller_;
    bool endRequested_ = false;
};

} // namespace tarn::mainwin
