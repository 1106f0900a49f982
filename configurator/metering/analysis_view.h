// What the step-response loop and the Analysis screen's controller ask of the screen's
// form: its numeric boxes (the shared box array), tabs, knobs, step buttons, response
// labels and lamps, and its place on the main window.
#pragma once

#include "configurator/link/screen_number.h"
#include "configurator/metering/status_lamps.h"
#include "configurator/screens/screen_view.h"

#include <QString>

namespace tarn::metering {

inline constexpr int AnalysisScreenIndex = tarn::link::ScreenNumber(tarn::link::Screen::Analysis);
inline const QString AnalysisScreenName = QStringLiteral("ORVA03");

struct KnobScale {
    double minimum = 0;
    double maximum = 0;
    double majorTick = 0;
    double minorTick = 0;
};

class AnalysisView : public tarn::screens::BoxArrayView {
public:
    // The response labels lblSystems(0 to 15): four per tab.
    virtual void SetResponseLabel(int label, const QString& text) = 0;
    virtual void SetResponseLabelsEnabled(bool enabled) = 0;
    // The six alarm lamps of a tab and its alarm light.
    virtual void SetResponseLamp(int tab, int lamp, LampColour colour) = 0;
    virtual void SetTabAlarmLight(int tab, LampColour colour) = 0;

    virtual void SetTabAvailable(int tab, bool available) = 0;
    virtual void ShowTab(int tab) = 0;

    // The knob of a tab: its axis and its pointer. Setting the pointer from code does
    // not report a value change back.
    virtual void SetKnobScale(int tab, const KnobScale& scale) = 0;
    virtual void SetKnobValue(int tab, double value) = 0;

    // Element 0 (nominal), 1 (increment) or 2 (decrement) of a tab's step buttons: drawn
    // pressed (red) or released (grey). Never runs the button's click handler.
    virtual void SetStepButton(int tab, int element, bool pressed) = 0;

    // The screen's window: hidden, or hidden and put back at its place and shown.
    virtual void HideScreen() = 0;
    virtual void PlaceScreen(bool show) = 0;
};

} // namespace tarn::metering
