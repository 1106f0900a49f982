// Views of the Metering and Analysis screens for tests: they keep what the controllers
// write and record the calls that matter.
#pragma once

#include "configurator/metering/analysis_view.h"
#include "configurator/metering/metering_view.h"

#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tarn::metering::test {

// Stores the last value each setter receives, keyed by label, lamp or box index. Its getters
// return fields a test sets beforehand, so a test can both feed the controller and read back what
// it wrote.
class RecordingMeteringView : public MeteringView {
public:
    std::map<int, QString> labels;
    std::map<int, LampColour> signalLamps;
    std::map<int, QString> captions;
    std::optional<LampColour> alarmLight;
    // What MeteringSignal returns until SetMeteringSignal changes it.
    LampColour meteringSignal = LampColour::Black;
    // -1 means the option has not been shown.
    int operatingOption = -1;
    int matchingOption = -1;
    std::map<int, QString> boxes;
    int tab = 0;
    std::map<int, bool> highlighted;
    std::optional<ControlModeLamps> controlLamps;
    std::optional<OperatingModeLamps> operatingLamps;
    std::optional<VoltageMatchingLamps> matchingLamps;
    std::optional<bool> operatingEnabled;
    std::optional<bool> matchingEnabled;
    std::optional<bool> variantLayout;
    // Keeps every call in order, not just the last one.
    std::vector<bool> fcrAvrEnabled;
    // Runs at the end of every metering cycle (the last call a cycle makes).
    std::function<void()> onCycleEnd;

    void SetValueLabel(int label, const QString& text) override { labels[label] = text; }
    void SetSignalLamp(int lamp, LampColour colour) override { signalLamps[lamp] = colour; }
    void SetSignalCaption(int lamp, const QString& caption) override { captions[lamp] = caption; }
    void SetAlarmLight(LampColour colour) override { alarmLight = colour; }
    LampColour MeteringSignal() const override { return meteringSignal; }
    // Only the first colour is kept; the second argument is dropped.
    void SetMeteringSignal(LampColour lamp, LampColour) override { meteringSignal = lamp; }
    void SetControlModeLamps(const ControlModeLamps& lamps) override { controlLamps = lamps; }
    void SetOperatingModeLamps(const OperatingModeLamps& lamps) override { operatingLamps = lamps; }
    void SetVoltageMatchingLamps(const VoltageMatchingLamps& lamps) override { matchingLamps = lamps; }
    // Records the index before calling the hook, so the hook already sees this cycle's option.
    void ShowOperatingOption(int index) override
    {
        operatingOption = index;
        if (onCycleEnd)
            onCycleEnd();
    }
    void ShowVoltageMatchingOption(int index) override { matchingOption = index; }
    // A box that was never set reads as an empty string.
    QString BoxText(int box) const override { return boxes.count(box) ? boxes.at(box) : QString(); }
    void SetBoxText(int box, const QString& text) override { boxes[box] = text; }
    void SetBoxHighlighted(int box, bool green) override { highlighted[box] = green; }
    // Length, selection and focus calls do nothing in this view.
    void SetBoxMaxLength(int, int) override {}
    void SelectBoxText(int) override {}
    void FocusBox(int) override {}
    void SetOperatingControlsEnabled(bool on) override { operatingEnabled = on; }
    void SetVoltageMatchingControlsEnabled(bool on) override { matchingEnabled = on; }
    void ApplyVariantLayout(bool variantA) override { variantLayout = variantA; }
    void SetFcrAvrButtonEnabled(bool on) override { fcrAvrEnabled.push_back(on); }

    // The green boxes, in box order.
    std::vector<int> greenBoxes() const
    {
        std::vector<int> green;
        // std::map iterates in key order, which is what puts the result in box order.
        for (const auto& [box, on] : highlighted) {
            if (on)
                green.push_back(box);
        }
        return green;
    }
    void ShowTab(int t) override { tab = t; }
    int CurrentTab() const override { return tab; }
};

// The Analysis screen's counterpart: box texts, enabled flags, labels, knobs and step buttons go
// into maps, and window calls go into a list in call order.
class RecordingAnalysisView : public AnalysisView {
public:
    std::map<int, QString> boxes;
    std::map<int, bool> enabled;
    std::map<int, QString> responseLabels;
    std::map<int, bool> tabAvailable;
    std::map<std::pair<int, int>, bool> stepButtons;
    std::map<int, KnobScale> knobs;
    std::map<int, double> knobValues;
    // -1 means no tab has been shown and no box focused.
    int shownTab = -1;
    int focused = -1;
    QStringList windowCalls;

    // Every box index counts as present.
    bool HasBox(int) const override { return true; }
    QString BoxText(int box) const override { return boxes.count(box) ? boxes.at(box) : QString(); }
    void SetBoxText(int box, const QString& text) override { boxes[box] = text; }
    void SelectAllText(int) override {}
    void SetMaxLength(int, int) override {}
    void FocusBox(int box) override { focused = box; }
    void SetBoxEnabled(int box, bool on) override { enabled[box] = on; }
    // A box that has never been enabled or disabled counts as enabled.
    bool IsBoxEnabled(int box) const override { return !enabled.count(box) || enabled.at(box); }
    void SetBoxColour(int, const QColor&) override {}

    void SetResponseLabel(int label, const QString& text) override { responseLabels[label] = text; }
    void SetResponseLabelsEnabled(bool) override {}
    void SetResponseLamp(int, int, LampColour) override {}
    void SetTabAlarmLight(int, LampColour) override {}
    void SetTabAvailable(int tab, bool available) override { tabAvailable[tab] = available; }
    void ShowTab(int tab) override { shownTab = tab; }
    void SetKnobScale(int tab, const KnobScale& scale) override { knobs[tab] = scale; }
    void SetKnobValue(int tab, double value) override { knobValues[tab] = value; }
    // Keyed by tab and element together, so each tab keeps its own buttons.
    void SetStepButton(int tab, int element, bool pressed) override { stepButtons[{tab, element}] = pressed; }
    void HideScreen() override { windowCalls.append(QStringLiteral("Hide")); }
    // Hide, Place and PlaceShow are appended in order, so a test can check the sequence of window
    // calls.
    void PlaceScreen(bool show) override { windowCalls.append(show ? QStringLiteral("PlaceShow") : QStringLiteral("Place")); }
};

} // namespace tarn::metering::test
