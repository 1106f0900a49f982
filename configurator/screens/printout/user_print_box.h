// "User Information": the title, serial number and comments for the top of the
// print-out. Hidden, not closed, so what was typed is offered again next time.
#pragma once

#include "configurator/screens/printout/print_out_state.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tarn::screens::printout {

class UserPrintBox : public QDialog {
    Q_OBJECT
public:
    explicit UserPrintBox(PrintOutState& state, QWidget* parent = nullptr);

    // OK: the texts as typed become the print-out's user information.
    void Accept();
    // Cancel or Esc: the print-out goes on without user information.
    void Cancel();

    QLineEdit* txtPrintTitle = nullptr;
    QLineEdit* txtSerialNumber = nullptr;
    QLineEdit* txtUserInformation = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    PrintOutState& state_;
};

} // namespace tarn::screens::printout
