// What the metering loop and the Metering, Operation and Alarms screen's controller ask
// of the screen's form. Lamps take a LampColour; the form maps it to its fill colours.
#pragma once

#include "configurator/metering/status_lamps.h"

#include <QString>

namespace tarn::metering {

class MeteringView {
public:
    virtual ~MeteringView() = default;

    // Value labels lblSystems(0 to 14).
    virtual void SetValueLabel(int label, const QString& text) = 0;
    // Status lamps lblSignals(i) and their captions lblCircle(i).
    virtual void SetSignalLamp(int lamp, LampColour colour) = 0;
    virtual void SetSignalCaption(int lamp, const QString& caption) = 0;
    // The alarm light shpAlarm(0).
    virtual void SetAlarmLight(LampColour colour) = 0;
    // The metering-signal lamp shpAlarm(1) and the background of its label.
    virtual LampColour MeteringSignal() const = 0;
    virtual void SetMeteringSignal(LampColour lamp, LampColour labelBackground) = 0;

    virtual void SetControlModeLamps(const ControlModeLamps& lamps) = 0;
    virtual void SetOperatingModeLamps(const OperatingModeLamps& lamps) = 0;
    virtual void SetVoltageMatchingLamps(const VoltageMatchingLamps& lamps) = 0;

    // Shows an option of the operating-mode (0 OFF, 1 PF, 2 VAR) or voltage-matching
    // (0 OFF, 1 ON) group as selected. Never runs the option's click handler.
    virtual void ShowOperatingOption(int index) = 0;
    virtual void ShowVoltageMatchingOption(int index) = 0;

    // Setpoint boxes txtGeneric(20 to 23).
    virtual QString BoxText(int box) const = 0;
    virtual void SetBoxText(int box, const QString& text) = 0;
    virtual void SetBoxHighlighted(int box, bool green) = 0;
    virtual void SetBoxMaxLength(int box, int maxLength) = 0;
    virtual void SelectBoxText(int box) = 0;
    virtual void FocusBox(int box) = 0;

    // The operating-mode frame, its options and boxes 22 and 23; the voltage-matching
    // frame and its options.
    virtual void SetOperatingControlsEnabled(bool enabled) = 0;
    virtual void SetVoltageMatchingControlsEnabled(bool enabled) = 0;
    // The plain model shows the bus voltage, the voltage-matching frame and its lamp;
    // the -A variant shows the auxiliary DC input instead.
    virtual void ApplyVariantLayout(bool variantA) = 0;
    virtual void SetFcrAvrButtonEnabled(bool enabled) = 0;

    virtual void ShowTab(int tab) = 0;
    virtual int CurrentTab() const = 0;
};

} // namespace tarn::metering
