// The System Configuration screen: generator and bus PT ratios, CT ratio, sensing
// voltage and current, frequency, sensing phases and limiter mode, the rated kVAR that
// follows from them and the version numbers.
#pragma once

#include "configurator/link/screen_number.h"
#include "configurator/screens/screen_controller.h"

namespace tarn::screens {

class SystemConfigController : public SettingsScreenController<SystemConfigController> {
public:
    static constexpr tarn::link::Screen ThisScreen = tarn::link::Screen::SystemConfig;
    static inline const QString Name = QStringLiteral("ORVA00");

    using SettingsScreenController::SettingsScreenController;

    void Activate() override;
    void Unload() override;
    // Boxes 0 to 3 from the model (the sensing voltage held in 95 to 600 V first).
    void RefreshTextBoxes() override;
    // Rated kVAR into box 5.
    void UpdateVARValue();
    // The option buttons that follow the model (phase and frequency).
    void RefreshOptions();
    // A click of the user on a button of "opPhase", "opGenFrequency" or "opLimiter".
    void OptionClicked(const QString& pair) override;

    // The version boxes as the connection leaves them.
    void ShowConnectedVersion(const QString& firmwareVersion);
    void ShowDisconnectedVersion();

protected:
    void PressEnter(int box) override;

private:
    friend class SettingsScreenController<SystemConfigController>;
    // Boxes 0 to 3 are sent; box 4 (the sensing current) is kept in the model only;
    // box 5 (rated kVAR) follows from the others.
    static std::vector<BoxRule> Rules();

    void ApplyModelLayout();
    void PutOptionBack(const QString& pair);
};

} // namespace tarn::screens
