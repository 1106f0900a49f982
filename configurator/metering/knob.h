// A knob that turns over a range of decimal values: a dial whose integer steps are the
// values at the knob's resolution, with the axis's ends written beside it. Only the
// user's turns are reported; a value set from code is shown silently.
#pragma once

#include <QWidget>

class QDial;
class QLabel;

namespace tarn::metering {

class Knob : public QWidget {
    Q_OBJECT
public:
    explicit Knob(QWidget* parent = nullptr);

    // The axis: its ends, the spacing of its major ticks (drawn as notches) and the
    // number of decimals a turn moves by.
    void SetScale(double minimum, double maximum, double majorTick, int decimals);
    void SetValue(double value);
    double Value() const;
    double Minimum() const { return minimum_; }
    double Maximum() const { return maximum_; }
    double MajorTick() const { return majorTick_; }
    QDial* Dial() const { return dial_; }

signals:
    void ValueChanged(double value);

private:
    double StepSize() const;
    int ToSteps(double value) const;

    QDial* dial_;
    QLabel* minimumLabel_;
    QLabel* maximumLabel_;
    double minimum_ = 0;
    double maximum_ = 0;
    double majorTick_ = 0;
    int decimals_ = 0;
    bool settingFromCode_ = false;
};

} // namespace tarn::metering
