// The Metering, Operation and Alarms screen's form: the metering value labels, the
// Operation tab with its operation buttons and setpoint boxes, and the Alarm/Status tab
// with its lamps. It implements the screen's view for its controller and the metering
// loop, and hands every user event to the controller.
#pragma once

#include "configurator/metering/metering_screen_controller.h"
#include "configurator/metering/metering_view.h"
#include "configurator/metering/number_box.h"
#include "configurator/screens/boxes_by_index.h"

#include <QWidget>

#include <map>

class QAbstractButton;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace tarn::metering {

class Lamp;

class MeteringForm : public QWidget, public MeteringView, private BoxEvents {
    Q_OBJECT
public:
    // The form makes its own controller over itself; the metering loop takes the form
    // as its view.
    MeteringForm(MeteringContext context, tarn::screens::EditingState& editing, QWidget* parent = nullptr);
    ~MeteringForm() override;

    MeteringScreenController& Controller() { return controller_; }

    // The value labels, their frames and the signal lamps, enabled while metering is on.
    void EnableMeteringControls(bool enabled);

    // Controls by the names the screen gives them, for the main window and tests.
    NumberBox* Box(int index) const;
    QLabel* ValueLabel(int index) const;
    QWidget* ValueFrame(int index) const;
    Lamp* SignalLamp(int index) const;
    QLabel* SignalCaption(int index) const;
    Lamp* AlarmLight(int index) const;
    QPushButton* FcrAvrButton() const { return fcrAvr_; }
    QRadioButton* OperatingOption(int index) const;
    QRadioButton* VoltageMatchingOption(int index) const;
    QPushButton* RaiseButton() const { return raise_; }
    QPushButton* LowerButton() const { return lower_; }
    QTabWidget* Tabs() const { return tabs_; }
    QGroupBox* OperatingFrame() const { return operatingFrame_; }
    QGroupBox* VoltageMatchingFrame() const { return matchingFrame_; }
    Lamp* ControlModeLamp(int index) const { return controlLamps_[index]; }
    Lamp* OperatingModeLamp(int index) const { return operatingLamps_[index]; }
    Lamp* VoltageMatchingLamp(int index) const { return matchingLamps_[index]; }

    // MeteringView
    void SetValueLabel(int label, const QString& text) override;
    void SetSignalLamp(int lamp, LampColour colour) override;
    void SetSignalCaption(int lamp, const QString& caption) override;
    void SetAlarmLight(LampColour colour) override;
    LampColour MeteringSignal() const override;
    void SetMeteringSignal(LampColour lamp, LampColour labelBackground) override;
    void SetControlModeLamps(const ControlModeLamps& lamps) override;
    void SetOperatingModeLamps(const OperatingModeLamps& lamps) override;
    void SetVoltageMatchingLamps(const VoltageMatchingLamps& lamps) override;
    void ShowOperatingOption(int index) override;
    void ShowVoltageMatchingOption(int index) override;
    QString BoxText(int box) const override { return boxes_.Text(box); }
    void SetBoxText(int box, const QString& text) override { boxes_.SetText(box, text); }
    void SetBoxHighlighted(int box, bool green) override;
    void SetBoxMaxLength(int box, int maxLength) override { boxes_.SetTypingLimit(box, maxLength); }
    void SelectBoxText(int box) override { boxes_.SelectAll(box); }
    void FocusBox(int box) override { boxes_.Focus(box); }
    void SetOperatingControlsEnabled(bool enabled) override;
    void SetVoltageMatchingControlsEnabled(bool enabled) override;
    void ApplyVariantLayout(bool variantA) override;
    void SetFcrAvrButtonEnabled(bool enabled) override;
    void ShowTab(int tab) override;
    int CurrentTab() const override;

private:
    // BoxEvents
    void BoxFocusIn(int box) override { controller_.BoxFocusIn(box); }
    void BoxFocusOut(int box) override { controller_.BoxFocusOut(box); }
    void BoxKeyPress(int box, int& keyCode) override { controller_.BoxKeyPress(box, keyCode); }
    void BoxDoubleClick(int box) override { controller_.BoxDoubleClick(box); }

    QWidget* BuildValues();
    QWidget* BuildOperationTab();
    QWidget* BuildAlarmTab();
    QWidget* SignalRow(int lamp, const QString& caption, QWidget* parent);

    std::map<int, QLabel*> valueLabels_;
    std::map<int, QWidget*> valueFrames_;
    std::map<int, Lamp*> signalLamps_;
    std::map<int, QLabel*> signalCaptions_;
    std::map<int, QWidget*> signalRows_;
    std::map<int, Lamp*> alarmLights_;
    QLabel* meteringSignalLabel_ = nullptr;
    QLabel* meterCount_ = nullptr;
    tarn::screens::BoxesByIndex boxes_;
    std::map<int, QGroupBox*> setpointFrames_;
    QTabWidget* tabs_ = nullptr;
    QPushButton* fcrAvr_ = nullptr;
    QPushButton* raise_ = nullptr;
    QPushButton* lower_ = nullptr;
    QButtonGroup* operatingGroup_ = nullptr;
    QButtonGroup* matchingGroup_ = nullptr;
    QGroupBox* operatingFrame_ = nullptr;
    QGroupBox* matchingFrame_ = nullptr;
    Lamp* controlLamps_[2]{};
    Lamp* operatingLamps_[3]{};
    Lamp* matchingLamps_[2]{};
    LampColour meteringSignal_ = LampColour::Black;
    MeteringScreenController controller_;
};

} // namespace tarn::metering
