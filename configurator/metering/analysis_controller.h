// The Analysis screen's logic: which tabs the regulator's modes allow, each tab's
// nominal, increment, decrement and meter values, the setpoint sends of the step and
// Send buttons, the return to nominal when a tab or the screen is left, and the rules of
// its numeric boxes. The form binds its events to the public handlers.
#pragma once

#include "configurator/metering/analysis_fields.h"
#include "configurator/metering/analysis_view.h"
#include "configurator/metering/metering_context.h"
#include "configurator/metering/step_response_loop.h"
#include "configurator/screens/editing_state.h"

#include <array>

namespace tarn::metering {

class AnalysisController {
public:
    AnalysisController(MeteringContext context, tarn::screens::EditingState& editing, AnalysisView& view);

    // Form events. Activate returns when the step-response loop it starts has ended.
    void Activate();
    void Deactivate();
    void TabClicked(int previousTab, int shownTab);
    void StepButtonClicked(int tab, int element, bool pressed);
    void SendClicked(int tab);
    void KnobChanged(int tab, double value);

    // Box events (a box of the screen's box array).
    void BoxFocusIn(int box);
    void BoxKeyPress(int box, int& keyCode);
    void BoxFocusOut(int box);
    void BoxDoubleClick(int box);

    // Methods the main window and the loops call.
    void ShowActiveTab();
    void StartMetering();
    void StopMetering();
    // mode 1: from a tab change; 0: from the main window (leaving the screen).
    void ReturnToNominal(int mode);

    void InitializeTab(int tab);
    void ProcessTab(int tab);
    void SendSetpoint(int tab);
    void ProcessPercentChange(int box);
    static double CheckPFRange(double value, double lower, double upper);
    void PFRangeCheck(int box, int flag);
    void UpdateKVARValue();
    void CalculateKVARMinMax(double ratedKvar);
    double RatedKvar() const;

    const AnalysisFields& fields() const { return fields_; }
    AnalysisFields& fields() { return fields_; }

    static QString ReturnToNominalText(int tab, const QString& nominal, const QString& setpoint);

private:
    double NominalOf(int tab) const;
    double BoxNumber(int box) const;
    QString Plain(double value) const;
    void ApplyEnter(int box);
    bool IsPfBox(int box) const { return box == 15 || box == 18 || box == 24; }
    void CheckBox(int box, bool enter);
    // Draws `element` as the tab's only lit step button (-1: none lit).
    void LightStep(int tab, int element);

    MeteringContext c_;
    tarn::screens::EditingState& editing_;
    AnalysisView& view_;
    StepResponseLoop loop_;
    AnalysisFields fields_;
    // The lit step button of each tab (-1: none). A tab's three step buttons are one
    // option group: only the active step is lit.
    std::array<int, AnalysisTabCount> litStep_{-1, -1, -1, -1};
};

} // namespace tarn::metering
