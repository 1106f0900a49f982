#include "configurator/mainwin/program_operations.h"

#include "configurator/link/connection/access_level.h"
#include "configurator/link/connection/change_password_dialog.h"
#include "configurator/link/connection/communications_dialog.h"
#include "configurator/link/connection/connection_routines.h"
#include "configurator/link/connection/new_version_found_dialog.h"
#include "configurator/link/connection/password_dialog.h"
#include "configurator/link/connection/port_settings_dialog.h"
#include "configurator/link/link_state.h"
#include "configurator/link/response_window.h"
#include "configurator/link/transfer/eeprom_save.h"
#include "configurator/link/transfer/logon_read.h"
#include "configurator/link/transfer/screen_sender.h"
#include "configurator/mainwin/about_box.h"
#include "configurator/mainwin/main_window_controller.h"
#include "platform/ui/message_box.h"
#include "platform/ui/wait.h"

namespace tarn::mainwin {

ProgramOperations::ProgramOperations(ProgramParts parts, BuildInfoTexts info) : p_(parts), info_(std::move(info)) {}

ProgramOperations::~ProgramOperations() = default;

void ProgramOperations::Bind(MainWindowController& controller, QWidget* window)
{
    controller_ = &controller;
    window_ = window;
}

tarn::link::ConnectionContext ProgramOperations::connectionContext()
{
    return {p_.link, p_.connection, p_.holder, p_.exchange, *controller_, p_.waitBox, *controller_};
}

tarn::link::TransferContext ProgramOperations::transferContext()
{
    return {p_.link, p_.holder, p_.exchange, *controller_, p_.waitBox, *controller_, p_.boxes};
}

void ProgramOperations::ShowPassword()
{
    tarn::link::PasswordDialog dialog(p_.link, p_.connection, window_);
    dialog.exec();
}

void ProgramOperations::ShowCommunications()
{
    tarn::link::CommunicationsDialog dialog(connectionContext(), window_);
    dialog.exec();
}

void ProgramOperations::ShowPortSettings()
{
    tarn::link::PortSettingsDialog dialog(connectionContext(), window_);
    dialog.Load();
    dialog.exec();
}

void ProgramOperations::ShowChangePassword()
{
    tarn::link::ChangePasswordDialog dialog(p_.connection, window_);
    dialog.exec();
}

void ProgramOperations::ShowNewVersionFound(const QString& firmwareVersion)
{
    tarn::link::NewVersionFoundDialog dialog(firmwareVersion, window_);
    dialog.exec();
}

void ProgramOperations::ShowTerminal()
{
    if (!terminal_)
        terminal_ = std::make_unique<tarn::link::ResponseWindow>(p_.link, p_.holder, p_.exchange, *controller_);
    terminal_->show();
    terminal_->raise();
}

void ProgramOperations::CloseCommunications()
{
    tarn::link::ConnectionRoutines(connectionContext()).CloseCommunications();
}

QString ProgramOperations::QueryAccessLevel()
{
    return tarn::link::QueryAccessLevel(p_.exchange, p_.link);
}

void ProgramOperations::ReadAllSettings()
{
    tarn::link::TransferContext context = transferContext();
    tarn::link::ReadAllSettings(context);
}

void ProgramOperations::SendScreenData()
{
    tarn::link::TransferContext context = transferContext();
    tarn::link::SendScreenData(context);
}

void ProgramOperations::SaveToEEPROM()
{
    tarn::link::TransferContext context = transferContext();
    tarn::link::SaveToEEPROM(context);
}

void ProgramOperations::NotInThisBuild(const QString& what)
{
    tarn::ui::MessageBox(QStringLiteral("%1 is not available in this build.").arg(what), QStringLiteral("TarnQ750"),
                         tarn::ui::Icon::Information);
}

void ProgramOperations::OpenSettingsFile()
{
    NotInThisBuild(QStringLiteral("Opening a settings file"));
}

void ProgramOperations::SaveSettingsFile()
{
    NotInThisBuild(QStringLiteral("Saving a settings file"));
}

Operations::BackupResult ProgramOperations::BackupSettingsBeforeUpgrade()
{
    // Without the backup the loader must not run: the settings could not be written back.
    NotInThisBuild(QStringLiteral("The settings backup before a firmware upgrade"));
    return {};
}

void ProgramOperations::RestoreSettingsAfterUpgrade() {}

void ProgramOperations::ShowUserPrintBox()
{
    NotInThisBuild(QStringLiteral("Printing"));
}

void ProgramOperations::ShowPrintDialog() {}

void ProgramOperations::ShowPIDForm()
{
    NotInThisBuild(QStringLiteral("The PID window"));
}

void ProgramOperations::RunMetering()
{
    // Until the metering loop is bound: run until metering is switched off or the
    // connection ends, as the loop would, without talking to the regulator.
    p_.link.MeteringRunning = true;
    tarn::ui::WaitUntil(
        [this] { return !p_.link.MeteringOn || !p_.link.MeteringEnabled || !p_.link.CommPortOpen; }, -1);
    p_.link.MeteringRunning = false;
}

void ProgramOperations::RunStepResponseMetering() {}

void ProgramOperations::ShowAbout()
{
    AboutBox box(info_, window_);
    box.exec();
}

} // namespace tarn::mainwin
