#include "configurator/mainwin/settings_screens.h"

#include "configurator/link/connection/connection_routines.h"
#include "configurator/link/link_state.h"
#include "configurator/mainwin/main_window_state.h"
#include "configurator/mainwin/window_geometry.h"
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

namespace tarn::mainwin {

SettingsScreens::SettingsScreens(QWidget& area) : area_(area), standIns_(area) {}

SettingsScreens::~SettingsScreens()
{
    // The forms go with the main window; their controllers must not outlive them.
    for (tarn::screens::ScreenForm* form : forms_)
        delete form;
}

void SettingsScreens::Bind(const tarn::link::TransferContext& transfer,
                           const tarn::link::ConnectionContext& connection, std::function<void(bool)> pidButtonEnabled)
{
    transfer_.emplace(transfer);
    connection_.emplace(connection);
    context_.emplace(tarn::screens::ScreenContext{*transfer_, connection.connection, editing_, *this});
    pidButtonEnabled_ = std::move(pidButtonEnabled);
}

bool SettingsScreens::IsSettingsScreen(int screen) const
{
    return screen == 0 || screen == 1 || screen == 2 || screen == 4;
}

void SettingsScreens::Load(int screen)
{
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
        gain->onPidButton = [this](bool enabled) {
            if (pidButtonEnabled_)
                pidButtonEnabled_(enabled);
        };
        controller = std::move(gain);
        form = f;
        break;
    }
    default: {
        auto* f = new ProtectionForm(&area_);
        controller = std::make_unique<ProtectionController>(*context_, *f);
        form = f;
        break;
    }
    }
    form->setObjectName(QStringLiteral("ORVA0%1").arg(screen));
    form->setProperty("Tag", QString::number(screen));
    form->setAutoFillBackground(true);
    form->hide();
    form->Bind(*controller);
    set_.AddScreen(*controller);
    forms_[std::size_t(screen)] = form;
    controllers_[std::size_t(screen)] = std::move(controller);
}

QWidget* SettingsScreens::Form(int screen)
{
    if (screen < 0 || screen >= ScreenCount)
        return nullptr;
    if (IsSettingsScreen(screen)) {
        Load(screen);
        return forms_[std::size_t(screen)];
    }
    return standIns_.Loaded(screen);
}

tarn::screens::ScreenController* SettingsScreens::Controller(int screen) const
{
    return screen >= 0 && screen < ScreenCount ? controllers_[std::size_t(screen)].get() : nullptr;
}

void SettingsScreens::PrepareScreen(int screen, double topTwips, double leftTwips)
{
    if (!IsSettingsScreen(screen)) {
        standIns_.PrepareScreen(screen, topTwips, leftTwips);
        return;
    }
    Load(screen);
    QWidget* form = forms_[std::size_t(screen)];
    if (!form)
        return;
    form->hide();
    const double dpi = area_.logicalDpiY() > 0 ? area_.logicalDpiY() : 96.0;
    form->move(TwipsToPixels(leftTwips, dpi), TwipsToPixels(topTwips, dpi));
    form->resize(area_.size().expandedTo(form->minimumSizeHint()));
}

void SettingsScreens::ShowScreenForm(int screen)
{
    if (screen < 0 || screen >= ScreenCount)
        return;
    QWidget* form = Form(screen);
    if (!IsSettingsScreen(screen))
        standIns_.ShowScreenForm(screen);
    else if (form) {
        form->resize(area_.size().expandedTo(form->minimumSizeHint()));
        form->show();
        form->raise();
    }
    // A screen's activation runs when it comes to the front, not on every show.
    if (front_ == screen)
        return;
    if (tarn::screens::ScreenController* old = Controller(front_))
        old->Deactivate();
    front_ = screen;
    if (tarn::screens::ScreenController* now = Controller(screen))
        now->Activate();
}

void SettingsScreens::HideScreenForm(int screen)
{
    if (screen < 0 || screen >= ScreenCount)
        return;
    if (!IsSettingsScreen(screen))
        standIns_.HideScreenForm(screen);
    else if (QWidget* form = forms_[std::size_t(screen)])
        form->hide();
    if (front_ == screen) {
        if (tarn::screens::ScreenController* old = Controller(screen))
            old->Deactivate();
        front_ = -1;
    }
}

void SettingsScreens::RefreshScreen(int screen)
{
    if (!transfer_)
        return;
    Load(screen);
    tarn::screens::RefreshScreen(set_, transfer_->link, transfer_->mainWindow, screen);
}

void SettingsScreens::SetAlarmLampColour(int screen, int lamp, const QColor& colour)
{
    if (!IsSettingsScreen(screen)) {
        standIns_.SetAlarmLampColour(screen, lamp, colour);
        return;
    }
    // A settings screen's lamps all show one colour.
    if (tarn::screens::ScreenController* controller = Controller(screen))
        controller->SetAlarmLamp(colour);
}

void SettingsScreens::ShowDisconnectedVersion()
{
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
    if (auto* screen = dynamic_cast<tarn::screens::SystemConfigController*>(Controller(0)))
        screen->UpdateVARValue();
}

void SettingsScreens::FocusGainBox()
{
    if (tarn::screens::ScreenForm* form = forms_[2]) {
        if (QWidget* box = form->Box(2))
            box->setFocus();
    }
}

void SettingsScreens::ReadUnitVersion()
{
    if (connection_)
        tarn::link::ConnectionRoutines(*connection_).ReadUnitVersion();
}

bool SettingsScreens::ShowPidWindow(QWidget* parent)
{
    Load(2);
    tarn::screens::ScreenController* gain = Controller(2);
    if (!gain || !transfer_)
        return false;
    tarn::screens::pid::ControlGainPidHost host(*transfer_, *gain);
    return tarn::screens::pid::ShowPidWindow(transfer_->link, host, parent);
}

} // namespace tarn::mainwin
