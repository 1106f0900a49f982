/*
 * Turns the outcome of a logon attempt into shared state: acceptance stores the password and the
 * master flag, failure or cancel records why in AccessLevel, and each path closes the view through
 * PasswordView before anything else is shown.
 */
#include "configurator/link/connection/password_controller.h"

#include "configurator/link/connection/access_level.h"
#include "configurator/link/connection/connection_state.h"
#include "configurator/link/link_state.h"
#include "platform/ui/message_box.h"

namespace tarn::link {

PasswordController::PasswordController(LinkState& link, ConnectionState& connection, PasswordView& view,
                                       PasswordSettings settings)
    : link_(link), connection_(connection), view_(view), settings_(std::move(settings))
{
}

QString PasswordController::WrongPasswordText()
{
    return QStringLiteral("Please enter the corrected Password. If you forgot or lost your password, re-install "
                          "TALLIS-TarnQ750-32 to restore the password to 'QZM'. ");
}

QString PasswordController::UnusableFileText(const QString& path, const QString& reason)
{
    return QStringLiteral("The password file %1 cannot be used: %2. Re-install TALLIS-TarnQ750-32 to restore "
                          "the password to 'QZM'.")
        .arg(path, reason);
}

void PasswordController::Enter(const QString& boxText)
{
    const PasswordCheck check = CheckUserPassword(boxText, settings_);
    if (check.accepted) {
        // Enter sets MasterLogon but never clears it, so a plain logon leaves an earlier value as
        // it stands.
        if (check.master)
            connection_.MasterLogon = true;
        // The session keeps the box text without any suffix, trimmed and upper-cased, although the
        // check itself ran on the untrimmed text.
        connection_.LogonPassword = check.boxText.trimmed().toUpper();
        link_.AccessLevel = AccessGlobal;
        view_.Unload();
        return;
    }
    link_.AccessLevel = AccessInputError;
    // The view is unloaded before the message box, so the message appears after the dialog has
    // closed; ClearBox afterwards empties the box of the closed dialog.
    view_.Unload();
    // An unusable file gets a warning naming its path and reason; a wrong password gets the
    // information text.
    if (check.fileUnusable)
        tarn::ui::MessageBox(UnusableFileText(settings_.filePath, check.unusableReason), QStringLiteral("TarnQ750"),
                             tarn::ui::Icon::Warning);
    else
        tarn::ui::MessageBox(WrongPasswordText(), QStringLiteral("TarnQ750"), tarn::ui::Icon::Information);
    view_.ClearBox();
}

void PasswordController::Cancel()
{
    link_.AccessLevel = AccessCancel;
    view_.Unload();
}

} // namespace tarn::link
