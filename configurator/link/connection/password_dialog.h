// The logon dialog "Password ": one masked box; Enter checks it, Cancel or closing the
// window gives up.
#pragma once

#include "configurator/link/connection/password_controller.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tarn::link {

class PasswordDialog : public QDialog, public PasswordView {
    Q_OBJECT
public:
    PasswordDialog(LinkState& link, ConnectionState& connection, QWidget* mainWindow = nullptr,
                   PasswordSettings settings = PasswordSettings::FromMachine());

    QLineEdit* passwordBox() const { return box_; }
    QPushButton* cancelButton() const { return cancel_; }

    void ClearBox() override;
    void Unload() override;

protected:
    void reject() override;

private:
    QLineEdit* box_ = nullptr;
    QPushButton* cancel_ = nullptr;
    PasswordController controller_;
    bool unloading_ = false;
};

} // namespace tarn::link
