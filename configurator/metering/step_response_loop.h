// The step-response metering of the Analysis screen: while the user stays on it, asks
// the regulator for its step-response record in cycles, writes the active tab's labels
// and lamps and has the status polled. Runs nested in the event that started it and
// returns when the loop ends. It only hides or re-places the screen's window: the form
// whose handler started it is still on the stack below and is never deleted here.
#pragma once

#include "configurator/metering/analysis_view.h"
#include "configurator/metering/metering_context.h"

namespace tarn::metering {

class StepResponseLoop {
public:
    StepResponseLoop(MeteringContext context, AnalysisView& view) : c_(context), view_(view) {}

    void RunStepResponseMetering();
    // The lamps of a tab from the status text of MeterText.
    void UpdateStepResponseDisplay(int tab);

    static QString LostDataText();

private:
    bool OnAnalysisScreen() const;

    MeteringContext c_;
    AnalysisView& view_;
};

} // namespace tarn::metering
