// The "Change Password" dialog: the current password first, then the new one twice.
// The new password is stored hashed; when it cannot be stored the user is told and
// the old password stays in force.
#pragma once

#include <QString>

namespace tarn::link {

struct ConnectionState;

class ChangePasswordView {
public:
    virtual ~ChangePasswordView() = default;
    virtual void ClearBoxes() = 0;
    virtual void ClearConfirmBox() = 0;
    // The "new" and "re-enter" frames and boxes.
    virtual void SetNewPasswordEnabled(bool enabled) = 0;
    enum class Box { Old, New, Confirm };
    virtual void Focus(Box box) = 0;
    virtual void Hide() = 0;
};

class ChangePasswordController {
public:
    ChangePasswordController(ConnectionState& connection, ChangePasswordView& view, QString passwordFilePath);

    static QString EnterNewText();
    static QString WrongOldText();
    static QString KeepSafeText();
    static QString MismatchText();
    static QString NotStoredText(const QString& reason);

    void Activate();
    void EnterOld(const QString& oldText);
    void EnterNew();
    // True when the new password was stored.
    bool EnterConfirm(const QString& newText, const QString& confirmText);
    void Cancel();

private:
    ConnectionState& connection_;
    ChangePasswordView& view_;
    QString filePath_;
};

} // namespace tarn::link
