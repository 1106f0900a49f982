// The "Change Password" dialog: the current password, then the new one twice.
#pragma once

#include "configurator/link/connection/change_password_controller.h"

#include <QDialog>

// Forward declarations keep the widget headers out of this header.
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace tarn::link {

// The dialog is its own controller's view: controller_ is built with *this.
class ChangePasswordDialog : public QDialog, public ChangePasswordView {
    Q_OBJECT
public:
    ChangePasswordDialog(ConnectionState& connection, QWidget* mainWindow = nullptr,
                         QString passwordFilePath = QString());

    // Accessors to the boxes and frames, so callers can drive or inspect them directly.
    QLineEdit* oldBox() const { return old_; }
    QLineEdit* newBox() const { return new_; }
    QLineEdit* confirmBox() const { return confirm_; }
    QGroupBox* newFrame() const { return newFrame_; }
    QGroupBox* confirmFrame() const { return confirmFrame_; }

    void ClearBoxes() override;
    void ClearConfirmBox() override;
    void SetNewPasswordEnabled(bool enabled) override;
    void Focus(Box box) override;
    void Hide() override;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    // Created in the constructor and owned by the dialog through Qt parenting.
    QLineEdit* old_ = nullptr;
    QLineEdit* new_ = nullptr;
    QLineEdit* confirm_ = nullptr;
    QGroupBox* newFrame_ = nullptr;
    QGroupBox* confirmFrame_ = nullptr;
    // Declared last; it only stores a reference to the dialog until Activate runs at the end of
    // construction.
    ChangePasswordController controller_;
};

} // namespace tarn::link
