/*
 * Sends the setting behind the box the user just finished on the current screen and keeps the
 * screen and the model in step with it. SendScreenData checks the connection, shows the wait box
 * through a ScreenSendScope and picks either the Control Gain path or SendActiveScreenSetting,
 * which switches to the sender of the current screen. Each sender looks the active box up in its
 * screen's table as a BoxTarget, turns the box text into a number and sends number x scale.
 * Afterwards it either shows the model's value in the box or reads related items back. All of them
 * share the LinkState model (UnitSettings, CommBusy, AvrBand) and the active box index.
 */
#include "configurator/screens/screen_sender.h"

#include "configurator/link/avr_limits.h"
#include "configurator/link/common/number_routines.h"
#include "configurator/link/link_state.h"
#include "configurator/link/main_window_services.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/regulator_link.h"
#include "configurator/link/transfer/setting_reader.h"
#include "configurator/link/transfer/setting_sender.h"
#include "configurator/link/transfer/setting_values.h"
#include "configurator/link/transfer/transfer_messages.h"
#include "configurator/link/transfer/transfer_timing.h"
#include "configurator/link/wait_box.h"
#include "configurator/screens/box_tables.h"
#include "configurator/screens/screen_boxes.h"
#include "platform/ui/busy_pointer.h"
#include "platform/ui/message_box.h"

#include <array>
#include <optional>

namespace tarn::screens {

using tarn::link::ApplyAvrLimitRule;
using tarn::link::ApplyAvrLimits;
using tarn::link::BoxValueText;
using tarn::link::ConvertToNumber;
using tarn::link::LinkState;
using tarn::link::LocaleNumber;
using tarn::link::ReadSetting;
using tarn::link::RoundToInt32;
using tarn::link::ScaledDecimal;
using tarn::link::ScaledInteger;
using tarn::link::Screen;
using tarn::link::SendSetting;
using tarn::link::SettingGroup;
namespace transfer_text = tarn::link::transfer_text;
namespace transfer_timing = tarn::link::transfer_timing;

namespace {

using G = SettingGroup;

// A box and the setting behind it, as its screen's table gives them.
struct BoxTarget {
    // The box index on the screen; scale turns the box's number into the regulator's integer, so
    // with scale 10 a stored 1234 is shown as 123.4.
    int box;
    SettingGroup group;
    int item;
    double scale;
};

// Empty when the screen's table has no setting for the box; most senders then send nothing and
// return true, while the Control Gain path dereferences it directly for boxes 0 to 4.
std::optional<BoxTarget> TargetOf(Screen screen, int box)
{
    const std::optional<BoxSetting> setting = SettingOfBox(screen, box);
    if (!setting)
        return std::nullopt;
    return BoxTarget{box, setting->group, setting->item, setting->scale};
}

// An item to read back; unlike BoxTarget it has no box and no scale.
struct ItemRef {
    SettingGroup group;
    int item;
};

// What the Control Gain screen shows after the gains changed behind a stability range
// that is not user-defined.
constexpr ItemRef GainReadBackList[] = {
    {G::Reg, 4}, {G::Reg, 5}, {G::Reg, 6}, {G::Reg, 8}, {G::Reg, 9}, {G::Vpf, 8},
    {G::Vpf, 6}, {G::Vpf, 7}, {G::Vpf, 9}, {G::Lim, 5}, {G::Lim, 6}, {G::Reg, 7},
};

// The Control Gain path's read-back after the active box went out.
constexpr ItemRef GainPathReadBackList[] = {
    {G::Reg, 11}, {G::Reg, 4}, {G::Reg, 5}, {G::Reg, 6}, {G::Reg, 8}, {G::Reg, 9}, {G::Vpf, 6},
    {G::Vpf, 7},  {G::Vpf, 8}, {G::Vpf, 9}, {G::Reg, 7}, {G::Lim, 5}, {G::Lim, 6},
};

// The stability range 21 selects user-defined gains; the regulator holds it as 2100.
constexpr double UserDefinedStabilityRange = 21;
// RegValues holds item n at index n - 1, so the stability range is RegValues[10].
constexpr qint32 UserDefinedStabilityItem = 2100;
constexpr int StabilityRangeItem = 11;

// Returns a plain double with no failure case, unlike LocaleNumber, whose empty result the senders
// treat as unreadable text.
double BoxNumber(ScreenTraffic& c, Screen screen, int box)
{
    return ConvertToNumber(c.screens.BoxText(screen, box), c.link.DecimalSeparator);
}

// Zero when the model holds no value for the item.
double StoredItem(const ScreenTraffic& c, SettingGroup group, int item)
{
    return c.link.UnitSettings.item(group, item).value_or(0.0);
}

// Replaces the typed text with the model's value, so after a send the box shows what the model
// holds.
void ShowStoredValue(ScreenTraffic& c, Screen screen, const BoxTarget& target)
{
    c.screens.SetBoxText(screen, target.box,
                         BoxValueText(StoredItem(c, target.group, target.item), target.scale, c.link.DecimalSeparator));
}

// Sends the box's number x scale (the value rule) as the target's item.
void SendBox(ScreenTraffic& c, const BoxTarget& target, double number)
{
    SendSetting(c, target.group, target.item, ScaledInteger(number, target.scale));
}

// Takes the array by reference so both read-back lists pass without a count; items are read in the
// order listed.
template <std::size_t N>
void ReadItems(ScreenTraffic& c, const ItemRef (&items)[N])
{
    for (const ItemRef& ref : items)
        ReadSetting(c, ref.group, ref.item);
}

// Everything SendScreenData changes for its own duration comes back on every way out.
class ScreenSendScope {
public:
    // CommBusy is captured on entry so the destructor can restore it, even though
    // RunControlGainPath sets it to true.
    explicit ScreenSendScope(ScreenTraffic& c) : c_(c), commBusyBefore_(c.link.CommBusy) {}
    ~ScreenSendScope()
    {
        // The pointer goes back first; the wait box then gets ReadingCaption again, so its next
        // showing does not start with the sending caption.
        busy_.reset();
        c_.waitBox.SetCaption(transfer_text::ReadingCaption);
        c_.waitBox.Hide();
        c_.link.CommBusy = commBusyBefore_;
    }
    ScreenSendScope(const ScreenSendScope&) = delete;
    ScreenSendScope& operator=(const ScreenSendScope&) = delete;

    // Only calls after ShowBusy change the pointer, so the early returns for a closed port leave
    // it untouched, though the wait box is still hidden on them.
    void ShowBusy() { busy_.emplace(); }

private:
    ScreenTraffic& c_;
    bool commBusyBefore_;
    std::optional<tarn::ui::BusyPointer> busy_;
};

void ApplySystemConfigAcceptedValues(ScreenTraffic& c)
{
    const int box = c.screens.ActiveBoxIndex();
    // Only boxes 3 and 4 are brought onto accepted values. Box 3 typed as 150 becomes "140". Box 4
    // becomes "1" below 3 (2.5 gives "1") and "5" from 3 upward.
    if (box == 3) {
        const QString text = c.screens.BoxText(Screen::SystemConfig, 3);
        c.screens.SetBoxText(Screen::SystemConfig, 3,
                             AcceptedSensingVoltageText(ConvertToNumber(text, c.link.DecimalSeparator), text));
    } else if (box == 4) {
        const double typed = BoxNumber(c, Screen::SystemConfig, 4);
        c.screens.SetBoxText(Screen::SystemConfig, 4, typed < 3 ? QStringLiteral("1") : QStringLiteral("5"));
    }
}

// User-defined gains: of the stability range and the AVR gains only what differs from
// the model goes out. False when box 4's text is no number.
bool SendChangedUserGains(ScreenTraffic& c)
{
    // The loop runs with box 1 as the active box, and it stays active afterwards.
    c.screens.SetActiveBoxIndex(1);
    for (int box = 0; box <= 4; ++box) {
        // The port can close during a send; the rest of the boxes are then skipped and the result
        // still counts as success.
        if (!c.link.CommPortOpen)
            return true;
        const BoxTarget target = *TargetOf(Screen::ControlGain, box);
        double compared = 0;
        // Only box 4 is parsed strictly; when its text is unreadable, boxes 0 to 3 may already
        // have gone out.
        if (box == 4) {
            const std::optional<double> number = LocaleNumber(c.screens.BoxText(Screen::ControlGain, 4),
                                                              c.link.DecimalSeparator);
            if (!number)
                return false;
            compared = ScaledDecimal(*number, target.scale);
        } else {
            compared = ScaledDecimal(BoxNumber(c, Screen::ControlGain, box), target.scale);
            // Box 3 is compared after RoundToInt32, so a scaled value that differs from the stored
            // integer only by a fraction that rounds away counts as unchanged.
            if (box == 3)
                compared = RoundToInt32(compared);
        }
        // Unchanged values are not sent.
        if (compared == StoredItem(c, target.group, target.item))
            continue;
        SendBox(c, target, BoxNumber(c, Screen::ControlGain, box));
        ShowStoredValue(c, Screen::ControlGain, target);
        if (box == 3 || box == 4)
            c.screens.FocusBox(Screen::ControlGain, box);
    }
    return true;
}

bool RunControlGainPath(ScreenTraffic& c)
{
    c.link.CommBusy = true;
    c.exchange.Delay(transfer_timing::GainPathLeadMs());
    // The branch follows the number typed in box 0, not the stored stability item: typing 21 takes
    // the user-defined path even before it is sent.
    if (BoxNumber(c, Screen::ControlGain, 0) == UserDefinedStabilityRange) {
        const int box = c.screens.ActiveBoxIndex();
        // Box 0 on its own is sent only when it differs from the model, and nothing is read back.
        if (box == 0) {
            const BoxTarget target = *TargetOf(Screen::ControlGain, 0);
            const double number = BoxNumber(c, Screen::ControlGain, 0);
            if (ScaledDecimal(number, target.scale) != StoredItem(c, target.group, target.item)) {
                SendBox(c, target, number);
                ShowStoredValue(c, Screen::ControlGain, target);
            }
            return true;
        }
        if (box >= 1 && box <= 3)
            return SendChangedUserGains(c);
        return SendActiveScreenSetting(c);
    }
    // An unreadable box stops the path before the read-back and the refresh.
    if (!SendActiveScreenSetting(c))
        return false;
    ReadItems(c, GainPathReadBackList);
    c.screens.RefreshTextBoxes(Screen::ControlGain);
    return true;
}

} // namespace

// Each band is half-open, from inclusive and below exclusive. For example 99 gives "100", 170
// gives "200" and 580 gives "600". A number in the gaps (100 to 140, 200 to 280, 340 to 560) keeps
// its current text, and so does NaN, which fails every comparison.
QString AcceptedSensingVoltageText(double typed, const QString& current)
{
    struct Band {
        double from;
        double below;
        const char* text;
    };
    // First match wins; a number outside every band keeps its text.
    static constexpr Band Bands[] = {
        {-1e300, 100, "100"}, {140, 170, "140"}, {170, 200, "200"}, {280, 340, "280"}, {560, 580, "560"},
        {580, 1e300, "600"},
    };
    for (const Band& band : Bands) {
        if (typed >= band.from && typed < band.below)
            return QString::fromLatin1(band.text);
    }
    return current;
}

void SendScreenData(ScreenTraffic& c)
{
    LinkState& s = c.link;
    // The connection is closing: what the user entered was sent when it was entered.
    if (s.Ending)
        return;
    // The scope exists before the port checks, so even the early returns below hide the wait box
    // and restore its caption and CommBusy.
    ScreenSendScope scope(c);
    // With the port closed, the menus switch to the disconnected state and metering is turned off
    // if it was on.
    if (!s.CommPortOpen) {
        c.menus.ApplyConnectionMenus(false);
        tarn::ui::MessageBox(transfer_text::PortNotOpen, transfer_text::ProgramTitle, tarn::ui::Icon::Warning,
                             tarn::ui::Buttons::Ok);
        if (s.MeteringOn) {
            c.meteringControl.EnableMeteringControls(false);
            s.MeteringOn = false;
        }
        return;
    }
    if (!c.holder.isOpen()) {
        // The connection is still marked open but its port has gone away.
        tarn::ui::MessageBox(transfer_text::SerialPortClosed, transfer_text::SendDataTitle, tarn::ui::Icon::Warning,
                             tarn::ui::Buttons::Ok);
        return;
    }

    // The checking caption is set before the box is shown and replaced by the sending caption
    // straight after.
    c.waitBox.SetCaption(transfer_text::CheckingCaption);
    scope.ShowBusy();
    c.waitBox.Show();
    c.waitBox.SetCaption(transfer_text::SendingCaption);
    s.MeterCount = 0;

    // An empty tag equals neither screen, so it falls through to SendActiveScreenSetting, which
    // switches on CurrentScreenIndex instead.
    const std::optional<Screen> tag = c.navigation.CurrentScreenTag();
    if (tag == Screen::ControlGain) {
        // The path's result is not used here.
        RunControlGainPath(c);
        return;
    }
    if (tag == Screen::SystemConfig)
        ApplySystemConfigAcceptedValues(c);
    SendActiveScreenSetting(c);
}

bool SendActiveScreenSetting(ScreenTraffic& c)
{
    // The lead delay comes before the port check, so a port that closes during the delay sends
    // nothing and still reports true.
    c.exchange.Delay(transfer_timing::ScreenSendLeadMs());
    if (!c.link.CommPortOpen)
        return true;
    tarn::ui::BusyPointer busy;
    switch (c.navigation.CurrentScreenIndex()) {
    case Screen::SystemConfig: return SendConfigurationSetting(c);
    case Screen::Adjustments: return SendAdjustmentSetting(c);
    case Screen::ControlGain: return SendGainSetting(c);
    case Screen::Analysis: return SendAnalysisSetting(c);
    // Only the Protection screen hides the wait box itself, and only after a successful send.
    case Screen::Protection: {
        const bool sent = SendProtectionSetting(c);
        if (sent)
            c.waitBox.Hide();
        return sent;
    }
    // Metering has no sender and counts as success.
    case Screen::Metering: break;
    }
    return true;
}

bool SendConfigurationSetting(ScreenTraffic& c)
{
    const int box = c.screens.ActiveBoxIndex();
    const std::optional<BoxTarget> target = TargetOf(Screen::SystemConfig, box);
    if (!target)
        return true;
    // Box 4 is written into the model only, scaled, and then shown back; unreadable text leaves
    // the model unchanged and returns false.
    if (box == 4) {
        // The sensing current is the model's alone: the regulator is not told.
        const std::optional<double> number = LocaleNumber(c.screens.BoxText(Screen::SystemConfig, 4),
                                                          c.link.DecimalSeparator);
        if (!number)
            return false;
        c.link.UnitSettings.setItem(target->group, target->item, ScaledInteger(*number, target->scale));
        ShowStoredValue(c, Screen::SystemConfig, *target);
        return true;
    }
    SendBox(c, *target, BoxNumber(c, Screen::SystemConfig, box));
    ShowStoredValue(c, Screen::SystemConfig, *target);
    // A new sensing voltage recomputes AvrBand from the model.
    if (box == 3)
        c.link.AvrBand = ApplyAvrLimitRule(c.link.UnitSettings);
    return true;
}

bool SendAdjustmentSetting(ScreenTraffic& c)
{
    const int box = c.screens.ActiveBoxIndex();
    if (const std::optional<BoxTarget> target = TargetOf(Screen::Adjustments, box)) {
        SendBox(c, *target, BoxNumber(c, Screen::Adjustments, box));
        c.exchange.Delay(transfer_timing::ReadBackPauseMs());
        // Box 4 also reads Set item 2 before its own item; box 0 then reapplies the limits with
        // the current band, while box 4 recomputes the band.
        if (box == 4)
            ReadSetting(c, G::Set, 2);
        ReadSetting(c, target->group, target->item);
        if (box == 0)
            ApplyAvrLimits(c.link.UnitSettings, c.link.AvrBand);
        else if (box == 4)
            c.link.AvrBand = ApplyAvrLimitRule(c.link.UnitSettings);
    }
    // The screen is refreshed even when the active box has no setting.
    c.screens.RefreshTextBoxes(Screen::Adjustments);
    return true;
}

bool SendGainSetting(ScreenTraffic& c)
{
    const int box = c.screens.ActiveBoxIndex();
    const std::optional<BoxTarget> target = TargetOf(Screen::ControlGain, box);
    if (!target)
        return true;
    const bool avrGain = box >= 1 && box <= 3;
    const bool userDefined = c.link.UnitSettings.RegValues[StabilityRangeItem - 1] == UserDefinedStabilityItem;
    if (!avrGain || userDefined)
        SendBox(c, *target, BoxNumber(c, Screen::ControlGain, box));
    // Box 0 is not shown back. When the model's range is not user-defined, the gains it decides
    // are read back.
    if (box == 0) {
        if (c.link.UnitSettings.RegValues[StabilityRangeItem - 1] != UserDefinedStabilityItem)
            ReadItems(c, GainReadBackList);
        return true;
    }
    ShowStoredValue(c, Screen::ControlGain, *target);
    return true;
}

bool SendAnalysisSetting(ScreenTraffic& c)
{
    // The percentage boxes of the AVR setpoint step take their setpoint from a box of
    // their own frame; a screen without that box sends nothing.
    static constexpr BoxTarget Sources[] = {{63, G::Set, 2, 10}, {65, G::Set, 2, 100}};
    const int box = c.screens.ActiveBoxIndex();
    // Box 66 takes its setpoint from box 63 at scale 10, and box 67 from box 65 at scale 100. Both
    // go out as Set item 2, so box 65 reading 1.25 sends 125. Any other box sends nothing.
    const BoxTarget* source = box == 66 ? &Sources[0] : box == 67 ? &Sources[1] : nullptr;
    if (!source)
        return true;
    if (!c.screens.HasBox(Screen::Analysis, source->box))
        return false;
    SendBox(c, *source, BoxNumber(c, Screen::Analysis, source->box));
    ReadSetting(c, G::Set, 3);
    ReadSetting(c, G::Set, 4);
    return true;
}

bool SendProtectionSetting(ScreenTraffic& c)
{
    const int box = c.screens.ActiveBoxIndex();
    const std::optional<BoxTarget> target = TargetOf(Screen::Protection, box);
    if (!target)
        return true;
    double number = 0;
    // Only box 15 is parsed strictly; unreadable text sends nothing and returns false.
    if (box == 15) {
        const std::optional<double> strict = LocaleNumber(c.screens.BoxText(Screen::Protection, 15),
                                                          c.link.DecimalSeparator);
        if (!strict)
            return false;
        number = *strict;
    } else {
        number = BoxNumber(c, Screen::Protection, box);
    }
    SendBox(c, *target, number);
    ShowStoredValue(c, Screen::Protection, *target);
    return true;
}

} // namespace tarn::screens
