// The Metering, Operation and Alarms screen's logic: the operation buttons that switch
// the regulator's control and operating modes, voltage matching and fine adjustment,
// the four setpoint boxes and the highlight of the setpoint being controlled to, the
// screen's activation and its tab click. The values and lamps of the metering reply are
// the metering loop's; the form binds its events to the public handlers.
#pragma once

#include "configurator/link/screen_number.h"
#include "configurator/metering/metering_context.h"
#include "configurator/metering/metering_view.h"
#include "configurator/screens/box_rule.h"
#include "configurator/screens/editing_rules.h"
#include "configurator/screens/editing_state.h"

#include <functional>
#include <memory>
#include <optional>

namespace tarn::metering {

inline constexpr int MeteringScreenIndex = tarn::link::ScreenNumber(tarn::link::Screen::Metering);
inline constexpr int FirstSetpointBox = 20;
inline constexpr int LastSetpointBox = 23;

// What a setpoint box shows: the set item, the factor between item and shown value, the
// display format and the longest text.
struct SetpointBox {
    int box;
    int item;
    double factor;
    const char* format;
    int maxLength;
};
const SetpointBox* SetpointBoxOf(int box);

// The box of the setpoint the regulator controls to: 21 in FCR mode, else 22 for VAR,
// 23 for PF and 20 otherwise.
int HighlightedSetpointBox(const tarn::link::UnitSettings& settings);

class MeteringScreenController {
public:
    MeteringScreenController(MeteringContext context, tarn::screens::EditingState& editing, MeteringView& view);
    ~MeteringScreenController();
    MeteringScreenController(const MeteringScreenController&) = delete;
    MeteringScreenController& operator=(const MeteringScreenController&) = delete;

    // Form events.
    void Load();
    void Activate();
    void Unload();
    void TabClicked(int shownTab);
    // The operation buttons; an option index of -1 means no option is selected.
    void FcrAvrChanged();
    void OperatingOptionClicked(int index);
    void VoltageMatchingClicked(int index);
    void RaiseClicked();
    void LowerClicked();

    // Setpoint box events. BoxKeyPress returns false when the key was cancelled.
    void BoxFocusIn(int box);
    void BoxFocusOut(int box);
    bool BoxKeyPress(int box, int& keyCode);
    void BoxDoubleClick(int box);

    // Methods the main window calls.
    void RefreshTextBoxes();
    void ApplyModelLayout();

    static QString RangeHelpText(int box, const tarn::link::UnitSettings& settings, QChar decimalSeparator);
    // The ranges a box's text is checked against when it is left or entered.
    static std::optional<tarn::screens::BoxRanges> LeaveRanges(int box, const tarn::link::UnitSettings& settings);

private:
    class BoxAdapter;

    void Operate(const std::function<void()>& online, const std::function<void()>& offline);
    void ShowModeLamps();
    void Highlight(int box);
    // Reads the box's set item, writes it into the box as plain text and highlights it.
    void ReReadAndHighlight(int box);
    // Writes the box's set item from the model as plain text and highlights it.
    void ShowAndHighlight(int box);
    void ShowOperatingResult();
    void ApplyVoltageBand();
    tarn::screens::CheckResult CheckBox(int box, bool enter);
    void EnterSetpoint(int box);
    double BoxNumber(int box) const;

    MeteringContext c_;
    tarn::screens::EditingState& editing_;
    MeteringView& view_;
    std::unique_ptr<BoxAdapter> boxes_;
};

} // namespace tarn::metering
