// The Protection Settings screen: OEL current level and alarm delay, field and generator
// overvoltage levels, the loss-of-sensing delay and option, and (after a master logon)
// the hardware shutdown switches.
#pragma once

#include "configurator/link/screen_number.h"
#include "configurator/screens/screen_controller.h"

namespace tarn::screens {

class ProtectionController : public SettingsScreenController<ProtectionController> {
public:
    static constexpr tarn::link::Screen ThisScreen = tarn::link::Screen::Protection;
    static inline const QString Name = QStringLiteral("ORVA04");

    using SettingsScreenController::SettingsScreenController;

    void Activate() override;
    void Unload() override;
    // Boxes 11 to 15 from the model; the option buttons are left alone.
    void RefreshTextBoxes() override;
    // The option pairs from the prt group, as a refresh without a connection sets them.
    void RefreshOptionsFromModel();
    // A click of the user on a button of one of the five option pairs.
    void OptionClicked(const QString& pair) override;

private:
    friend class SettingsScreenController<ProtectionController>;
    // Boxes 11 to 15, each one setting.
    static std::vector<BoxRule> Rules();

    void ShowHardwareShutdownFrames();
    void ShowTransferOption(qint32 item4);
    void SelectShutdownPairs();
    void ShutdownClicked(const QString& pair, int item);
    void LossOfSensingShutdownClicked();
    void TransferClicked();
    void StoreOption(int item, int value);
    bool optionsReady_ = true;
};

} // namespace tarn::screens
