#pragma once
// The port dialog "Configure Communications Port".
#include "loader/port_dialog_controller.h"

#include <QDialog>

class QComboBox;
class QPushButton;

namespace tarn::loader {

class C_Config : public QDialog {
    Q_OBJECT
public:
    C_Config(PortDialogController& controller, QWidget* mainWindow);

    // While a flow holds the port, "OK" would change it under the flow.
    void setApplyAllowed(bool allowed);

    QComboBox* cboComPort = nullptr;
    QComboBox* cmbBaud = nullptr;
    QComboBox* cmbParity = nullptr;
    QComboBox* cmbDataBits = nullptr;
    QComboBox* cmbStopBits = nullptr;
    QPushButton* cmdOkay = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    void accept() override;
    PortDialogController& controller_;
};

} // namespace tarn::loader
