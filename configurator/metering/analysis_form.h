// The Analysis screen's form: one tab per control mode with its setpoint boxes, step
// buttons, knob, Send button, response labels and alarm lamps. It implements the
// screen's view for its controller and the step-response loop, and hands every user
// event to the controller.
#pragma once

#include "configurator/metering/analysis_controller.h"
#include "configurator/metering/analysis_view.h"
#include "configurator/metering/number_box.h"
#include "configurator/screens/boxes_by_index.h"

#include <QWidget>

#include <array>
#include <map>

class QLabel;
class QPushButton;
class QTabWidget;

namespace tarn::metering {

class Knob;
class Lamp;

class AnalysisForm : public QWidget, public tarn::screens::BoxArrayForm<AnalysisView>, private BoxEvents {
    Q_OBJECT
public:
    // The form makes its own controller over itself.
    AnalysisForm(MeteringContext context, tarn::screens::EditingState& editing, QWidget* parent = nullptr);
    ~AnalysisForm() override;

    AnalysisController& Controller() { return controller_; }

    NumberBox* Box(int index) const;
    Knob* TabKnob(int tab) const { return knobs_[std::size_t(tab)]; }
    QPushButton* StepButton(int tab, int element) const { return stepButtons_[std::size_t(tab)][std::size_t(element)]; }
    QPushButton* SendButton(int tab) const { return sendButtons_[std::size_t(tab)]; }
    QLabel* ResponseLabel(int label) const;
    Lamp* ResponseLamp(int tab, int lamp) const { return lamps_[std::size_t(tab)][std::size_t(lamp)]; }
    Lamp* TabAlarmLight(int tab) const { return alarmLights_[std::size_t(tab)]; }
    QTabWidget* Tabs() const { return tabs_; }

    // BoxArrayView: the boxes' colour (the rest comes with the box array)
    void SetBoxColour(int box, const QColor& colour) override;

    // AnalysisView
    void SetResponseLabel(int label, const QString& text) override;
    void SetResponseLabelsEnabled(bool enabled) override;
    void SetResponseLamp(int tab, int lamp, LampColour colour) override;
    void SetTabAlarmLight(int tab, LampColour colour) override;
    void SetTabAvailable(int tab, bool available) override;
    void ShowTab(int tab) override;
    void SetKnobScale(int tab, const KnobScale& scale) override;
    void SetKnobValue(int tab, double value) override;
    void SetStepButton(int tab, int element, bool pressed) override;
    void HideScreen() override;
    void PlaceScreen(bool show) override;

private:
    void BoxFocusIn(int box) override { controller_.BoxFocusIn(box); }
    void BoxFocusOut(int box) override { controller_.BoxFocusOut(box); }
    void BoxKeyPress(int box, int& keyCode) override { controller_.BoxKeyPress(box, keyCode); }
    void BoxDoubleClick(int box) override { controller_.BoxDoubleClick(box); }

    QWidget* BuildTab(int tab);
    NumberBox* AddBox(int index, QWidget* parent);

    QTabWidget* tabs_ = nullptr;
    std::map<int, QLabel*> responseLabels_;
    std::array<Knob*, AnalysisTabCount> knobs_{};
    std::array<std::array<QPushButton*, 3>, AnalysisTabCount> stepButtons_{};
    std::array<QPushButton*, AnalysisTabCount> sendButtons_{};
    std::array<std::array<Lamp*, 6>, AnalysisTabCount> lamps_{};
    std::array<Lamp*, AnalysisTabCount> alarmLights_{};
    AnalysisController controller_;
};

} // namespace tarn::metering
