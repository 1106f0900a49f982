// The Control Gain screen: the stability range, which picks a factory gain set or the
// user's own gains, and the AVR/FCR, VAR/PF and OEL gains.
#pragma once

#include "configurator/link/screen_number.h"
#include "configurator/screens/screen_controller.h"

#include <functional>

namespace tarn::screens {

class ControlGainController : public SettingsScreenController<ControlGainController> {
public:
    static constexpr tarn::link::Screen ThisScreen = tarn::link::Screen::ControlGain;
    static inline const QString Name = QStringLiteral("ORVA02");
    // The stability range that selects the user's own gains.
    static constexpr double UserDefinedRange = 21;

    using SettingsScreenController::SettingsScreenController;

    void Activate() override;
    // The 13 boxes from the model; KP, KI and KD enabled only for user-defined gains.
    void RefreshTextBoxes() override;
    void MouseDown(int box) override;

    // The main window's PID button is enabled exactly when the stability range box
    // reads 21. The main window sets where the rule's result goes.
    void ApplyPidButtonRule();
    bool PidButtonEnabled() const { return pidButtonEnabled_; }
    std::function<void(bool)> onPidButton;

protected:
    void AdjustEnteredValue(int box) override;
    void AfterEnter(int box, CheckResult result) override;
    void AfterKey(int box) override;
    // The stability range and the AVR gains go out or are stored as one set.
    std::vector<int> BoxesReadWithEnter(int) const override { return {0, 1, 2, 3, 4}; }

private:
    friend class SettingsScreenController<ControlGainController>;
    // Boxes 0 (stability range) to 12, each one gain item / 100.
    static std::vector<BoxRule> Rules();

    bool pidButtonEnabled_ = false;
};

} // namespace tarn::screens
