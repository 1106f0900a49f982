// Opens the connection as the user does: Communications > Open Comm Port > RS-232 Port,
// the password typed in lower case, Initialize.
#pragma once

#include "configurator/link/connection/communications_dialog.h"
#include "configurator/link/connection/password_dialog.h"
#include "configurator/mainwin/main_window.h"
#include "configurator/mainwin/program.h"
#include "tests/configurator/mainwin/support/dialog_driver.h"
#include "tests/configurator/mainwin/support/regsim_parts.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

namespace mainwin_test {

inline void ConnectThroughTheMenu(tarn::mainwin::Program& program, DialogDriver& driver)
{
    driver.onShow("tarn::link::PasswordDialog", [](QDialog& dialog) {
        auto& logon = static_cast<tarn::link::PasswordDialog&>(dialog);
        logon.passwordBox()->setText(TestPassword.toLower());
        emit logon.passwordBox()->returnPressed();
    });
    driver.onShow("tarn::link::CommunicationsDialog", [](QDialog& dialog) {
        static_cast<tarn::link::CommunicationsDialog&>(dialog).initializeButton()->click();
    });
    program.window().Action(QStringLiteral("mnuCommOpenASCII"))->trigger();
}

} // namespace mainwin_test
