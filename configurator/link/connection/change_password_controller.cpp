/*
 * Drives the Change Password dialog through the ChangePasswordView interface. Activate clears the
 * boxes and locks the new-password boxes. EnterOld unlocks them only when the old password
 * matches, and EnterNew moves the focus on. EnterConfirm writes the password file and only then
 * updates the session's logon password. Comparisons ignore letter case, and both a successful
 * store and Cancel close the view through Hide.
 */
#include "configurator/link/connection/change_password_controller.h"

#include "configurator/link/connection/connection_state.h"
#include "configurator/link/connection/password_file.h"
#include "platform/ui/message_box.h"

namespace tarn::link {

namespace {
// Caption of every message box this controller shows.
const QString Title = QStringLiteral("TarnQ750");
}

ChangePasswordController::ChangePasswordController(ConnectionState& connection, ChangePasswordView& view,
                                                   QString passwordFilePath)
    : connection_(connection), view_(view), filePath_(std::move(passwordFilePath))
{
}

QString ChangePasswordController::EnterNewText()
{
    return QStringLiteral("Enter a new password, press <Enter>, then re-enter your new password, press <Enter> "
                          "again to change  your password , or press <Cancel> to return to old password.");
}

QString ChangePasswordController::WrongOldText()
{
    return QStringLiteral("Please re-enter a correct password!");
}

QString ChangePasswordController::KeepSafeText()
{
    return QStringLiteral("Please keep your new password in a safe place. If you forget or lose your password, "
                          "re-install TALLIS-TarnQ750-32 to restore the password to 'QZM'.");
}

QString ChangePasswordController::MismatchText()
{
    return QStringLiteral("Please re-enter your password!");
}

QString ChangePasswordController::NotStoredText(const QString& reason)
{
    return QStringLiteral("The new password could not be stored (%1). Your password has not been changed.")
        .arg(reason);
}

void ChangePasswordController::Activate()
{
    view_.ClearBoxes();
    view_.SetNewPasswordEnabled(false);
    view_.Focus(ChangePasswordView::Box::Old);
}

void ChangePasswordController::EnterOld(const QString& oldText)
{
    // Both sides are upper-cased, so "abc" matches a logon password of "ABC".
    if (oldText.toUpper() == connection_.LogonPassword.toUpper()) {
        view_.SetNewPasswordEnabled(true);
        view_.Focus(ChangePasswordView::Box::New);
        tarn::ui::MessageBox(EnterNewText(), Title, tarn::ui::Icon::None);
        return;
    }
    // A wrong entry locks the new boxes again, even when an earlier entry had unlocked them.
    view_.SetNewPasswordEnabled(false);
    tarn::ui::MessageBox(WrongOldText(), Title, tarn::ui::Icon::None);
    view_.Focus(ChangePasswordView::Box::Old);
}

void ChangePasswordController::EnterNew()
{
    view_.Focus(ChangePasswordView::Box::Confirm);
}

bool ChangePasswordController::EnterConfirm(const QString& newText, const QString& confirmText)
{
    // Case is ignored here too, so "abc" and "ABC" confirm each other.
    if (newText.toUpper() != confirmText.toUpper()) {
        tarn::ui::MessageBox(MismatchText(), Title, tarn::ui::Icon::None);
        view_.ClearConfirmBox();
        view_.Focus(ChangePasswordView::Box::Confirm);
        return false;
    }
    QString error;
    // The file is written before the session changes, so a failed store leaves LogonPassword and
    // the open dialog as they were.
    if (!WritePasswordFile(filePath_, confirmText, &error)) {
        tarn::ui::MessageBox(NotStoredText(error), Title, tarn::ui::Icon::Warning);
        return false;
    }
    view_.Hide();
    // The session copy is kept upper-cased; the file receives confirmText as typed.
    connection_.LogonPassword = confirmText.toUpper();
    tarn::ui::MessageBox(KeepSafeText(), Title, tarn::ui::Icon::None);
    return true;
}

void ChangePasswordController::Cancel()
{
    view_.Hide();
}

} // namespace tarn::link
