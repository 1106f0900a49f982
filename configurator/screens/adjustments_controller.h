// The Setting Adjustments screen: the setpoints of the four control modes, the fine
// voltage band, droop, soft start, the underfrequency curve, voltage matching and engine
// unloading, on three tabs.
#pragma once

#include "configurator/link/screen_number.h"
#include "configurator/screens/screen_controller.h"

namespace tarn::screens {

class AdjustmentsController : public SettingsScreenController<AdjustmentsController> {
public:
    static constexpr tarn::link::Screen ThisScreen = tarn::link::Screen::Adjustments;
    static inline const QString Name = QStringLiteral("ORVA01");
    // Below this the AVR setpoint box falls back to the model's setpoint after Enter.
    static constexpr double LowestSetpoint = 85;

    using SettingsScreenController::SettingsScreenController;

    void Activate() override;
    void Unload() override;
    // Boxes 0 to 13 from the model (a PF setpoint of -1000 becomes 1000 first).
    void RefreshTextBoxes() override;
    // The user chose a tab: the shown settings are read again.
    void TabClicked() override;

protected:
    void AfterEnter(int box, CheckResult result) override;

private:
    friend class SettingsScreenController<AdjustmentsController>;
    // Boxes 0 to 13, each one setting.
    static std::vector<BoxRule> Rules();

    void ApplyModelLayout();
};

} // namespace tarn::screens
