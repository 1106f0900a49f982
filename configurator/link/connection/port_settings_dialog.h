// The "Communication Port Settings" dialog for the regulator's three ports.
#pragma once

#include "configurator/link/connection/port_settings_controller.h"

#include <QDialog>

#include <array>

class QComboBox;
class QRadioButton;
class QSpinBox;

namespace tarn::link {

class PortSettingsDialog : public QDialog, public PortSettingsView {
    Q_OBJECT
public:
    PortSettingsDialog(ConnectionContext context, QWidget* mainWindow = nullptr);

    PortSettingsController& controller() { return controller_; }
    QRadioButton* portOption(int index) const { return options_[std::size_t(index)]; }
    QComboBox* baudList() const { return baud_; }
    QComboBox* parityList() const { return parity_; }
    QComboBox* dataBitsList() const { return dataBits_; }
    QComboBox* stopBitsList() const { return stopBits_; }
    QSpinBox* addressBox() const { return address_; }
    QSpinBox* delayBox() const { return delay_; }

    // Fills the dialog from the stored settings (and, for the RS-485 port, asks the
    // regulator); run before showing it.
    void Load() { controller_.Load(); }

    void SelectPortOption(int index) override;
    void SelectEntries(int baud, int parity, int dataBits, int stopBits) override;
    void SetRs485ControlsEnabled(bool enabled) override;
    void ShowModbus(int address, int delay) override;
    void Unload() override;

protected:
    void reject() override;

private:
    std::array<QRadioButton*, 3> options_{};
    QComboBox* baud_ = nullptr;
    QComboBox* parity_ = nullptr;
    QComboBox* dataBits_ = nullptr;
    QComboBox* stopBits_ = nullptr;
    QSpinBox* address_ = nullptr;
    QSpinBox* delay_ = nullptr;
    PortSettingsController controller_;
    bool filling_ = false;
};

} // namespace tarn::link
