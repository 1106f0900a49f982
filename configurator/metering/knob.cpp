/*
 * Maps a decimal axis onto a QDial's integer steps. SetScale fixes the ends, the step size and the
 * page step, then moves the current value onto the new range. SetValue and Value convert between
 * values and steps through ToSteps and StepSize. Each change made from code runs with
 * settingFromCode_ set, so the dial's valueChanged connection emits ValueChanged only for the
 * user's turns. The constructor's 0-to-1 axis with no decimals gives the dial two positions until
 * a real scale is set.
 */
#include "configurator/metering/knob.h"

#include <QDial>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace tarn::metering {

namespace {

// A dial's range is an int; finer resolutions over wide axes are coarsened to fit.
constexpr double MaxSteps = 1'000'000;

} // namespace

Knob::Knob(QWidget* parent) : QWidget(parent)
{
    dial_ = new QDial(this);
    dial_->setObjectName(QStringLiteral("dial"));
    dial_->setNotchesVisible(true);
    dial_->setWrapping(false);
    dial_->setMinimumSize(120, 120);
    minimumLabel_ = new QLabel(this);
    maximumLabel_ = new QLabel(this);
    maximumLabel_->setAlignment(Qt::AlignRight);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dial_, 0, 0, 1, 2);
    layout->addWidget(minimumLabel_, 1, 0);
    layout->addWidget(maximumLabel_, 1, 1);
    connect(dial_, &QDial::valueChanged, this, [this] {
        if (!settingFromCode_)
            emit ValueChanged(Value());
    });
    SetScale(0, 1, 0, 0);
}

double Knob::StepSize() const
{
    // Worked: 2 decimals give 0.01; over an axis of 0 to 100000 that is 10,000,000 steps, past
    // MaxSteps, so the step becomes 0.1.
    double step = std::pow(10.0, -decimals_);
    const double span = maximum_ - minimum_;
    if (span / step > MaxSteps)
        step = span / MaxSteps;
    return step;
}

int Knob::ToSteps(double value) const
{
    const double clamped = std::clamp(value, minimum_, maximum_);
    // Values outside the axis land on its nearer end. Example: minimum 0, step 0.5, value 1.3
    // gives 2.6, which rounds to step 3.
    return int(std::lround((clamped - minimum_) / StepSize()));
}

void Knob::SetScale(double minimum, double maximum, double majorTick, int decimals)
{
    if (!std::isfinite(minimum) || !std::isfinite(maximum))
        return;
    // The value is read under the old scale, before the fields change, so the pointer keeps its
    // reading wherever the new axis still holds it.
    const double value = Value();
    // Ends given the wrong way round are swapped rather than rejected.
    minimum_ = std::min(minimum, maximum);
    maximum_ = std::max(minimum, maximum);
    majorTick_ = majorTick;
    decimals_ = std::clamp(decimals, 0, 6);
    settingFromCode_ = true;
    dial_->setRange(0, int(std::lround((maximum_ - minimum_) / StepSize())));
    dial_->setSingleStep(1);
    // A major tick of 5 with a step of 0.1 gives a page step of 50. No tick, or one that rounds to
    // zero steps, gives 1.
    const int notch = majorTick > 0 ? int(std::lround(majorTick / StepSize())) : 0;
    dial_->setPageStep(std::max(1, notch));
    dial_->setValue(ToSteps(value));
    settingFromCode_ = false;
    minimumLabel_->setText(QString::number(minimum_, 'f', decimals_));
    maximumLabel_->setText(QString::number(maximum_, 'f', decimals_));
}

void Knob::SetValue(double value)
{
    if (!std::isfinite(value))
        return;
    settingFromCode_ = true;
    dial_->setValue(ToSteps(value));
    settingFromCode_ = false;
}

double Knob::Value() const
{
    // The last step can overshoot when the step does not divide the span: 0 to 1.05 at one decimal
    // rounds to 11 steps, or 1.1, which this cuts back to 1.05.
    return std::min(maximum_, minimum_ + dial_->value() * StepSize());
}

} // namespace tarn::metering
