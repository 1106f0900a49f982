/*
 * Builds the six screens lazily inside the main window's client area and answers the screen calls
 * the main window makes: prepare, show, hide, refresh, lamps and metering. The four settings
 * screens (0, 1, 2, 4) each get a form and a controller, kept in parallel arrays and added to
 * set_. Metering and Analysis are separate forms built from a metering context and held in their
 * own pointers. Bind has to run first, since loading needs the contexts it stores. front_ marks
 * the screen in front: showing deactivates the old front and activates the new one, while hiding
 * or refreshing can reset front_ to -1 so a later show activates again.
 */
#include "configurator/mainwin/settings_screens.h"

#include "configurator/link/connection/connection_routines.h"
#include "configurator/link/link_state.h"
#include "configurator/mainwin/main_window_state.h"
#include "configurator/mainwin/window_geometry.h"
#include "configurator/metering/analysis_form.h"
#include "configurator/metering/metering_form.h"
#include "configurator/metering/metering_loop.h"
#include "configurator/metering/step_response_loop.h"
#include "configurator/screens/adjustments_controller.h"
#include "configurator/screens/adjustments_form.h"
#include "configurator/screens/control_gain_controller.h"
#include "configurator/screens/control_gain_form.h"
#include "configurator/screens/pid/control_gain_pid_host.h"
#include "configurator/screens/pid/pid_form.h"
#include "configurator/screens/protection_controller.h"
#include "configurator/screens/protection_form.h"
#include "configurator/screens/system_config_controller.h"
#include "configurator/screens/system_config_form.h"

#include <QEvent>
#include <QTimer>

namespace tarn::mainwin {

using tarn::link::Screen;
using tarn::link::ScreenNumber;

namespace {

// Calls back whenever the watched widget changes size.
class ResizeWatch : public QObject {
public:
    // The watch has no parent; it only installs itself as a filter on the watched widget, and
    // SettingsScreens removes it first when it goes.
    ResizeWatch(QWidget& watched, std::function<void()> resized) : resized_(std::move(resized))
    {
        watched.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            resized_();
        // The event is passed on, so the area still handles its own resize; the filter only
        // observes.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> resized_;
};

} // namespace

SettingsScreens::SettingsScreens(QWidget& area) : area_(area)
{
    // The first screen is shown before the window has its size (and the window may be
    // resized later): each change of the area refits the screen on view.
    areaWatch_ = std::make_unique<ResizeWatch>(area_, [this] {
        // Metering and Analysis live in their own pointers, so each number picks the right one;
        // screens not yet loaded are null and skipped.
        for (int screen = 0; screen < ScreenCount; ++screen) {
            QWidget* form = screen == MeteringScreen   ? static_cast<QWidget*>(meteringForm_)
                            : screen == AnalysisScreen ? static_cast<QWidget*>(analysisForm_)
                                                       : forms_[std::size_t(screen)];
            // Forms that are explicitly hidden are skipped; ShowScreenForm refits a form anyway
            // when it comes back.
            if (form && !form->isHidden())
                FitIntoArea(*form);
        }
    });
}

SettingsScreens::~SettingsScreens()
{
    // The watch goes first so no resize callback walks the forms while they are deleted. Deleting
    // a QObject detaches it from its parent, so the area does not delete the forms a second time.
    areaWatch_.reset();
    // The forms go with the main window; their controllers must not outlive them.
    for (tarn::screens::ScreenForm* form : forms_)
        delete form;
    delete meteringForm_;
    delete analysisForm_;
}

void SettingsScreens::Bind(const tarn::link::TransferContext& transfer,
                           const tarn::link::ConnectionContext& connection, tarn::metering::MeteringState& metering,
                           tarn::screens::ScreenTabs& tabs, std::function<void(bool)> pidButtonEnabled)
{
    metering_ = &metering;
    tabs_ = &tabs;
    // transfer_ pairs the given transfer context with set_; context_ refers to *transfer_, so
    // transfer_ has to be set before it.
    transfer_.emplace(tarn::screens::ScreenTraffic{transfer, set_});
    connection_.emplace(connection);
    context_.emplace(tarn::screens::ScreenContext{*transfer_, connection.connection, editing_, *this, tabs});
    pidButtonEnabled_ = std::move(pidButtonEnabled);
}

bool SettingsScreens::IsSettingsScreen(int screen) const
{
    // Analysis (3) and Metering (5) are excluded because they have no ScreenController.
    return screen == 0 || screen == 1 || screen == 2 || screen == 4;
}

std::optional<tarn::metering::MeteringContext> SettingsScreens::MeteringContextNow()
{
    // Until Bind has stored all four pieces there is no context, and the Metering and Analysis
    // screens cannot be built.
    if (!transfer_ || !connection_ || !metering_ || !tabs_)
        return std::nullopt;
    return tarn::metering::MeteringContext{*transfer_, connection_->connection, *metering_, *tabs_};
}

void SettingsScreens::Load(int screen)
{
    // Each of these branches builds at most once; a missing context leaves the pointer null, and a
    // later call tries again.
    if (screen == MeteringScreen && !meteringForm_) {
        if (const auto context = MeteringContextNow()) {
            meteringForm_ = new tarn::metering::MeteringForm(*context, editing_, &area_);
            meteringForm_->setObjectName(QStringLiteral("ORVA05"));
            // The object name and the Tag property carry the screen number, as the settings
            // screens' do.
            meteringForm_->setProperty("Tag", QStringLiteral("5"));
            meteringForm_->setAutoFillBackground(true);
            // Created hidden; PrepareScreen and ShowScreenForm decide when it appears.
            meteringForm_->hide();
            // The controller loads once, when the form is created.
            meteringForm_->Controller().Load();
        }
        return;
    }
    if (screen == AnalysisScreen && !analysisForm_) {
        if (const auto context = MeteringContextNow()) {
            analysisForm_ = new tarn::metering::AnalysisForm(*context, editing_, &area_);
            analysisForm_->setObjectName(QStringLiteral("ORVA03"));
            analysisForm_->setProperty("Tag", QStringLiteral("3"));
            analysisForm_->setAutoFillBackground(true);
            analysisForm_->hide();
            // The refresh that brings the screen to the front writes a setpoint into it.
            set_.AddBoxArray(AnalysisScreen, *analysisForm_);
        }
        return;
    }
    // Returns for Metering and Analysis once handled above, for out-of-range numbers before the
    // array is indexed, for a screen already loaded and before Bind.
    if (!IsSettingsScreen(screen) || forms_[std::size_t(screen)] || !context_)
        return;
    using namespace tarn::screens;
    ScreenForm* form = nullptr;
    std::unique_ptr<ScreenController> controller;
    switch (screen) {
    case 0: {
        auto* f = new SystemConfigForm(&area_);
        controller = std::make_unique<SystemConfigController>(*context_, *f);
        form = f;
        break;
    }
    case 1: {
        auto* f = new AdjustmentsForm(&area_);
        controller = std::make_unique<AdjustmentsController>(*context_, *f);
        form = f;
        break;
    }
    case 2: {
        auto* f = new ControlGainForm(&area_);
        auto gain = std::make_unique<ControlGainController>(*context_, *f);
        // The lambda reads pidButtonEnabled_ at call time, so a callback stored by a later Bind is
        // the one used.
        gain->onPidButton = [this](bool enabled) {
            if (pidButtonEnabled_)
                pidButtonEnabled_(enabled);
        };
        controller = std::move(gain);
        form = f;
        break;
    }
    // Only screen 4 reaches this branch, since the guard lets through 0, 1, 2 and 4.
    default: {
        auto* f = new ProtectionForm(&area_);
        controller = std::make_unique<ProtectionController>(*context_, *f);
        form = f;
        break;
    }
    }
    // For example, screen 4 gets the name "ORVA04" and the Tag "4".
    form->setObjectName(QStringLiteral("ORVA0%1").arg(screen));
    form->setProperty("Tag", QString::number(screen));
    form->setAutoFillBackground(true);
    form->hide();
    // The form is bound and the controller added to set_ before both are stored; controllers_ owns
    // the controller and the destructor deletes the form.
    form->Bind(*controller);
    set_.AddScreen(*controller);
    forms_[std::size_t(screen)] = form;
    controllers_[std::size_t(screen)] = std::move(controller);
}

QWidget* SettingsScreens::Form(int screen)
{
    // An out-of-range number returns null without loading anything.
    if (screen < 0 || screen >= ScreenCount)
        return nullptr;
    // Asking for a form loads it; Metering and Analysis stay null before Bind.
    Load(screen);
    if (screen == MeteringScreen)
        return meteringForm_;
    if (screen == AnalysisScreen)
        return analysisForm_;
    return forms_[std::size_t(screen)];
}

tarn::metering::MeteringForm* SettingsScreens::MeteringPage()
{
    Load(tarn::mainwin::MeteringScreen);
    return meteringForm_;
}

tarn::metering::AnalysisForm* SettingsScreens::AnalysisPage()
{
    Load(tarn::mainwin::AnalysisScreen);
    return analysisForm_;
}

tarn::screens::ScreenController* SettingsScreens::Controller(int screen) const
{
    // Null for Metering and Analysis, which never get a controller, and for screens not yet
    // loaded.
    return screen >= 0 && screen < ScreenCount ? controllers_[std::size_t(screen)].get() : nullptr;
}

void SettingsScreens::PrepareScreen(Screen screen, double topTwips, double leftTwips)
{
    QWidget* form = Form(ScreenNumber(screen));
    if (!form)
        return;
    // RefreshScreen reads and clears this flag: it is true only when the screen being prepared is
    // already in front.
    refreshReactivates_ = front_ == ScreenNumber(screen);
    form->hide();
    // Falls back to 96 dpi when the area reports no logical dpi.
    const double dpi = area_.logicalDpiY() > 0 ? area_.logicalDpiY() : 96.0;
    form->move(TwipsToPixels(leftTwips, dpi), TwipsToPixels(topTwips, dpi));
    FitIntoArea(*form);
}

// Example: an area of 800 by 600 with the form at (10, 20) gives 790 by 580; a form at (-5, 0)
// gives 805 by 600.
void SettingsScreens::FitIntoArea(QWidget& form) const
{
    // The screen reaches from its place to the area's right and bottom edges; a place
    // left of or above the area's corner only hides the screen's own border.
    form.resize(area_.width() - form.x(), area_.height() - form.y());
}

void SettingsScreens::Activate(int screen)
{
    // A settings screen activates through its controller, and Metering through its form's
    // controller right away.
    if (tarn::screens::ScreenController* controller = Controller(screen))
        controller->Activate();
    else if (screen == MeteringScreen && meteringForm_)
        meteringForm_->Controller().Activate();
    else if (screen == AnalysisScreen && analysisForm_) {
        // Its activation runs the step-response loop until the screen is left, so it
        // starts once the switch that brought the screen to the front has ended (caption,
        // check mark, screen bar and pointer done), as a window's activation follows its
        // show; a screen left before then is not activated.
        QTimer::singleShot(0, analysisForm_, [this] {
            // The deferred call checks front_ again; because analysisForm_ is the timer's context
            // object, the call is dropped if the form is deleted first.
            if (front_ == AnalysisScreen)
                analysisForm_->Controller().Activate();
        });
    }
}

void SettingsScreens::Deactivate(int screen)
{
    // Metering gets no deactivation call here.
    if (tarn::screens::ScreenController* controller = Controller(screen))
        controller->Deactivate();
    else if (screen == AnalysisScreen && analysisForm_)
        analysisForm_->Controller().Deactivate();
}

void SettingsScreens::ShowScreenForm(Screen shown)
{
    const int screen = ScreenNumber(shown);
    QWidget* form = Form(screen);
    if (!form)
        return;
    // The refit happens before showing, since the resize watch skips hidden forms.
    FitIntoArea(*form);
    form->show();
    form->raise();
    // A screen's activation runs when it comes to the front, not on every show.
    if (front_ == screen)
        return;
    // old may be -1 when nothing was in front; Deactivate(-1) finds no controller and matches no
    // form, so it does nothing.
    const int old = front_;
    front_ = screen;
    Deactivate(old);
    Activate(screen);
}

void SettingsScreens::HideScreenForm(Screen hidden)
{
    const int screen = ScreenNumber(hidden);
    // The form is looked up without Load, so hiding a screen that was never built creates nothing.
    QWidget* form = hidden == Screen::Metering   ? static_cast<QWidget*>(meteringForm_)
                    : hidden == Screen::Analysis ? static_cast<QWidget*>(analysisForm_)
                                                 : forms_[std::size_t(screen)];
    if (form)
        form->hide();
    // Only the front screen is deactivated; hiding any other screen leaves front_ alone.
    if (front_ == screen) {
        front_ = -1;
        Deactivate(screen);
    }
}

void SettingsScreens::RefreshScreen(Screen refreshed)
{
    // Nothing happens before Bind.
    if (!transfer_)
        return;
    const int screen = ScreenNumber(refreshed);
    // Loading first makes sure the screen's controls and set_ entries exist for the refresh.
    Load(screen);
    // Made current again while in front (after the logon read, a settings file, a send):
    // the show that ends the refresh runs the screen's activation once more, which reads
    // its items and starts its alarm timer. A screen that this show has just brought to
    // the front has run its activation already.
    const bool reactivate = refreshReactivates_;
    refreshReactivates_ = false;
    // Example: PrepareScreen(1) while screen 1 is in front sets the flag; this refresh deactivates
    // screen 1 and sets front_ to -1; the following ShowScreenForm(1) passes its front check and
    // activates it again. Only screens with a controller are reset this way.
    if (reactivate && front_ == screen && Controller(screen)) {
        front_ = -1;
        Deactivate(screen);
    }
    // The refresh itself runs over set_, using the link, navigation and metering control held in
    // the transfer context.
    tarn::screens::RefreshScreen(set_, transfer_->link, transfer_->navigation, transfer_->meteringControl, refreshed);
}

namespace {

tarn::metering::LampColour lampColourOf(const QColor& colour)
{
    // Only exactly (255, 0, 0) maps to Red; every other colour, including other reds, shows as
    // Black.
    return colour == QColor(255, 0, 0) ? tarn::metering::LampColour::Red : tarn::metering::LampColour::Black;
}

} // namespace

void SettingsScreens::SetAlarmLampColour(Screen screen, int lamp, const QColor& colour)
{
    if (screen == Screen::Metering) {
        // The Metering screen has one light, lamp 0, and other numbers are ignored; MeteringPage
        // loads the screen when needed.
        if (lamp == 0 && MeteringPage())
            static_cast<tarn::metering::MeteringView&>(*meteringForm_).SetAlarmLight(lampColourOf(colour));
        return;
    }
    if (screen == Screen::Analysis) {
        // Each of the Analysis screen's four tabs has its own light.
        if (AnalysisPage())
            static_cast<tarn::metering::AnalysisView&>(*analysisForm_).SetTabAlarmLight(lamp, lampColourOf(colour));
        return;
    }
    // A settings screen's lamps all show one colour.
    if (tarn::screens::ScreenController* controller = Controller(ScreenNumber(screen)))
        controller->SetAlarmLamp(colour);
}

void SettingsScreens::EnableMeteringControls(bool enabled)
{
    if (MeteringPage())
        meteringForm_->EnableMeteringControls(enabled);
}

// The all argument is unused here; the view enables its response labels as one set.
void SettingsScreens::EnableAnalysisLabels(bool enabled, bool)
{
    if (AnalysisPage())
        static_cast<tarn::metering::AnalysisView&>(*analysisForm_).SetResponseLabelsEnabled(enabled);
}

void SettingsScreens::RefreshMeteringSetpointBoxes()
{
    if (MeteringPage())
        meteringForm_->Controller().RefreshTextBoxes();
}

int SettingsScreens::AnalysisTab() const
{
    // Reads the tab state stored by Bind; the result is 0 before Bind.
    return tabs_ ? tabs_->AnalysisTab : 0;
}

void SettingsScreens::ReturnToNominal()
{
    if (AnalysisPage())
        analysisForm_->Controller().ReturnToNominal(0);
}

void SettingsScreens::RunMetering()
{
    const auto context = MeteringContextNow();
    // Both a context and the loaded screen are required; the loop below blocks here until it ends.
    if (!context || !MeteringPage())
        return;
    // The loop object is a temporary built for this one run.
    tarn::metering::MeteringLoop(*context, *meteringForm_).RunMetering();
}

void SettingsScreens::RunStepResponseMetering()
{
    const auto context = MeteringContextNow();
    if (!context || !AnalysisPage())
        return;
    tarn::metering::StepResponseLoop(*context, *analysisForm_).RunStepResponseMetering();
}

void SettingsScreens::ShowDisconnectedVersion()
{
    // System Configuration is loaded first so the version shows even if that screen was never
    // opened; the dynamic_cast confirms the controller's type.
    Load(0);
    if (auto* screen = dynamic_cast<tarn::screens::SystemConfigController*>(Controller(0)))
        screen->ShowDisconnectedVersion();
}

void SettingsScreens::ShowConnectedVersion(const QString& firmwareVersion)
{
    Load(0);
    if (auto* screen = dynamic_cast<tarn::screens::SystemConfigController*>(Controller(0)))
        screen->ShowConnectedVersion(firmwareVersion);
}

void SettingsScreens::UpdateVARValue()
{
    // This call does not load the screen, so only an already loaded System Configuration screen
    // updates.
    if (auto* screen = dynamic_cast<tarn::screens::SystemConfigController*>(Controller(0)))
        screen->UpdateVARValue();
}

void SettingsScreens::FocusGainBox()
{
    // Acts only when Control Gain is loaded and has a box 2.
    if (tarn::screens::ScreenForm* form = forms_[2]) {
        if (QWidget* box = form->Box(2))
            box->setFocus();
    }
}

void SettingsScreens::StopAlarmPoll()
{
    // Only loaded settings screens have controllers; the Metering and Analysis slots are null and
    // skipped.
    for (const auto& controller : controllers_) {
        if (controller)
            controller->StopAlarmTimer();
    }
}

void SettingsScreens::ReadUnitVersion()
{
    // Nothing happens before Bind.
    if (connection_)
        tarn::link::ConnectionRoutines(*connection_).ReadUnitVersion();
}

bool SettingsScreens::ShowPidWindow(QWidget* parent)
{
    // Control Gain is loaded so the PID host has its controller; the call returns false before
    // Bind, and otherwise returns the PID window's result.
    Load(2);
    tarn::screens::ScreenController* gain = Controller(2);
    if (!gain || !transfer_)
        return false;
    tarn::screens::pid::ControlGainPidHost host(*transfer_, *gain);
    return tarn::screens::pid::ShowPidWindow(transfer_->link, host, parent);
}

} // namespace tarn::mainwin
