/*
 * Builds one run of the configurator and starts it. The constructor creates the port holder,
 * exchange, main window, wait box, flag timers and settings screens, then the operations and the
 * controller that refer to them. It then cross-wires them: the operations learn the controller and
 * window, the screens take their contexts from the operations, and the window is bound to the
 * controller last. Start detects the decimal separator, optionally runs a splash, starts the
 * controller and shows the window. EndOnSignal sends the first signal into the controller's exit
 * path.
 */
#include "configurator/mainwin/program.h"

#include "configurator/link/common/number_routines.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/regulator_link.h"
#include "configurator/link/wait_box.h"
#include "configurator/mainwin/flag_timers.h"
#include "configurator/mainwin/loader_process.h"
#include "configurator/mainwin/main_window.h"
#include "configurator/mainwin/main_window_controller.h"
#include "configurator/mainwin/program_operations.h"
#include "configurator/mainwin/splash.h"
#include "platform/process/end_signals.h"
#include "configurator/mainwin/settings_screens.h"

namespace tarn::mainwin {

// Members initialise in their declaration order in program.h, so holder_ exists before exchange_
// takes it, and window_ exists before the wait box and screens take its pointer and client area. A
// null loader gets a QuillonProcess.
Program::Program(std::unique_ptr<LoaderProcess> loader)
    : holder_(std::make_unique<tarn::link::PortHolder>()),
      exchange_(std::make_unique<tarn::link::RegulatorLink>(link, *holder_)),
      window_(std::make_unique<MainWindow>()),
      waitBox_(std::make_unique<tarn::link::WaitBox>(window_.get())),
      timers_(std::make_unique<FlagTimers>()),
      screens_(std::make_unique<SettingsScreens>(*window_->ClientArea())),
      loader_(loader ? std::move(loader) : std::make_unique<QuillonProcess>())
{
    // The build texts are read once and handed to both the operations and the controller, so both
    // show the same values.
    const BuildInfoTexts info = ProgramBuildInfo();
    operations_ = std::make_unique<ProgramOperations>(
        ProgramParts{link, connection, *holder_, *exchange_, *waitBox_, screens_->Boxes()}, info);
    controller_ = std::make_unique<MainWindowController>(
        MainWindowContext{link, connection, state, metering, *holder_, *exchange_, *waitBox_, *timers_}, *window_, *screens_,
        *operations_, *loader_);
    controller_->SetBuildInfo(info);
    // connectionContext and transferContext dereference the controller set here, so this call has
    // to precede the screens' Bind below.
    operations_->Bind(*controller_, window_.get());
    // The PID window and the metering loops belong to the screens; the operations reach them only
    // through these lambdas, which capture this.
    operations_->SetScreenHooks([this] { screens_->ShowPidWindow(window_.get()); },
                                [this] { screens_->RunMetering(); }, [this] { screens_->RunStepResponseMetering(); });
    screens_->Bind(operations_->transferContext(), operations_->connectionContext(), metering, state.Tabs,
                   [this](bool enabled) { window_->SetControlEnabled(Control::PidButton, enabled); });
    controller_->SetFileDialogs(
        [this](const tarn::link::FileDialogRequest& request) { return operations_->ShowOpenDialog(request); },
        [this](const tarn::link::FileDialogRequest& request) { return operations_->ShowSaveDialog(request); });
    // Binding the window last keeps its events away from the controller until every piece is
    // wired.
    window_->Bind(*controller_);
}

Program::~Program()
{
    // The window's events must not reach the logic while both go away.
    window_->Unbind();
    // The holder's release runs while every other piece still exists; afterwards the members go in
    // reverse declaration order, the controller first and the port holder last.
    holder_->release();
}

void Program::EndOnSignal(int signalNumber)
{
    // A second signal while the first is being handled returns here, so the exit status stays the
    // one from the first signal.
    if (endRequested_)
        return;
    endRequested_ = true;
    // The status is on the window before the controller starts its exit.
    window_->SetExitStatus(tarn::process::ExitStatusFor(signalNumber));
    controller_->ExitWithoutQuestions();
}

void Program::Start(bool showSplash)
{
    if (!showSplash) {
        start(nullptr);
        return;
    }
    // The splash lives on this frame only while start runs.
    Splash splash(controller_->BuildInfo());
    start(&splash);
}

void Program::Start(Splash& shownSplash)
{
    start(&shownSplash);
}

void Program::start(Splash* splash)
{
    // The separator is detected first, before the splash and the controller's start.
    link.DecimalSeparator = tarn::link::DetectDecimalSeparator();
    if (splash) {
        // Only with a splash is the firmware level reset to 0; exec blocks until the splash
        // closes.
        state.UnitFirmwareLevel = 0;
        splash->exec();
    }
    // The controller starts before the window is shown, so the window appears with its first
    // screen and stored position.
    controller_->Start();
    window_->show();
}

} // namespace tarn::mainwin
