/*
 * Connects the PID window to the Control Gain screen. Box texts are read and written through the
 * screen traffic's box store, always addressed to Control Gain. A typed gain is checked against
 * the ranges that the box's rule gives for the current link state. The host also says whether
 * Control Gain is the main window's current screen, and it passes on the active-box choice and the
 * send. It holds only references, so the ScreenTraffic and the controller must outlive it.
 */
#include "configurator/screens/pid/control_gain_pid_host.h"

#include "configurator/link/link_state.h"
#include "configurator/link/main_window_services.h"
#include "configurator/screens/screen_boxes.h"
#include "configurator/link/screen_number.h"
#include "configurator/screens/screen_sender.h"
#include "configurator/link/transfer/setting_values.h"
#include "configurator/screens/editing_rules.h"
#include "configurator/link/common/number_format.h"

namespace tarn::screens::pid {

namespace {

// Both ends count as inside, and a NaN value never passes.
bool Within(const ValueRange& range, double value)
{
    return range.min <= value && value <= range.max;
}

} // namespace

std::optional<QString> BoxRangeError(const ScreenController& screen, const tarn::link::LinkState& state, int box,
                                     const QString& text)
{
    // A box with no rule, or a rule without a ranges function, is never checked, and any text
    // passes.
    const BoxRule* rule = screen.RuleFor(box);
    if (!rule || !rule->ranges)
        return std::nullopt;
    // The ranges are worked out from the link state on every call, so they follow settings that
    // changed since the screen opened.
    const std::optional<BoxRanges> ranges = rule->ranges(state);
    if (!ranges)
        return std::nullopt;
    const QChar separator = state.DecimalSeparator;
    const QString error = RangeErrorText(*ranges, separator);
    const std::optional<double> typed = tarn::link::LocaleNumber(text, separator);
    // Text that does not read as a number in the locale's format gets the range message rather
    // than passing.
    if (!typed)
        return error;
    // If the reformatted text does not read back as a number, the unrounded value is checked
    // instead.
    const double rounded = tarn::link::LocaleNumber(tarn::link::FormatNumber(*typed, rule->checkFormat, separator), separator)
                               .value_or(*typed);
    // A value passes if it lies in either range; the second range is optional.
    if (Within(ranges->first, rounded) || (ranges->second && Within(*ranges->second, rounded)))
        return std::nullopt;
    return error;
}

// Only references are kept; nothing is read until a method is called.
ControlGainPidHost::ControlGainPidHost(ScreenTraffic& transfer, const ScreenController& controlGain)
    : transfer_(transfer), controlGain_(controlGain)
{
}

bool ControlGainPidHost::ControlGainInFront() const
{
    return transfer_.navigation.CurrentScreenTag() == tarn::link::Screen::ControlGain;
}

QString ControlGainPidHost::GainBoxText(int box) const
{
    return transfer_.screens.BoxText(tarn::link::Screen::ControlGain, box);
}

void ControlGainPidHost::SetGainBoxText(int box, const QString& text)
{
    transfer_.screens.SetBoxText(tarn::link::Screen::ControlGain, box, text);
}

std::optional<QString> ControlGainPidHost::GainBoxRangeError(int box, const QString& text) const
{
    return BoxRangeError(controlGain_, transfer_.link, box, text);
}

void ControlGainPidHost::SetActiveBoxIndex(int box)
{
    transfer_.screens.SetActiveBoxIndex(box);
}

void ControlGainPidHost::SendScreenData()
{
    tarn::screens::SendScreenData(transfer_);
}

} // namespace tarn::screens::pid
