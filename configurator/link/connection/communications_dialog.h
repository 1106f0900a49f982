// The "Comm Port" dialog: the port list, the PC link settings and Initialize / Cancel.
#pragma once

#include "configurator/link/connection/communications_controller.h"

#include <QDialog>

// Forward declarations keep the widget headers out of this header.
class QComboBox;
class QLabel;
class QPushButton;

namespace tarn::link {

// The dialog serves as its own controller's view.
class CommunicationsDialog : public QDialog, public CommunicationsView {
    Q_OBJECT
public:
    CommunicationsDialog(ConnectionContext context, QWidget* mainWindow = nullptr);

    // Access to the controller and key widgets, for example to press Initialize or read the
    // detected baud.
    CommunicationsController& controller() { return controller_; }
    QComboBox* portList() const { return ports_; }
    QLabel* baudLabel() const { return baud_; }
    QPushButton* initializeButton() const { return initialize_; }

    void SelectPortEntry(int index) override;
    void ShowSettings(const QString& baud, const QString& parity, const QString& dataBits,
                      const QString& stopBits) override;
    void ShowBaud(const QString& baud) override;
    void Hide() override;
    void Unload() override;

protected:
    void reject() override;

private:
    // Child widgets created in the constructor and owned through Qt parenting.
    QComboBox* ports_ = nullptr;
    QLabel* baud_ = nullptr;
    QLabel* parity_ = nullptr;
    QLabel* dataBits_ = nullptr;
    QLabel* stopBits_ = nullptr;
    QPushButton* initialize_ = nullptr;
    // Declared last and built with *this as its view; its Load runs only after every widget above
    // exists.
    CommunicationsController controller_;
};

} // namespace tarn::link
