/*
 * Handles the Operation tab's user events and the metering screen's activate, load, tab and unload
 * steps. Setpoint boxes 20 to 23 map to Set items through SetpointBoxes, and each box's text is
 * the stored value divided by its factor. Operations go through Operate. With the port open they
 * run while DeviceBusy is set, which holds the metering loop, and they send a Sys item and read
 * back what the unit now holds. With the port closed they change only the model in UnitSettings.
 * Typed setpoints pass the shared range rules through BoxAdapter before EnterSetpoint sends or
 * stores them.
 */
#include "configurator/metering/metering_screen_controller.h"

#include "configurator/link/common/number_routines.h"
#include "configurator/link/connection/connection_state.h"
#include "configurator/link/main_window_services.h"
#include "configurator/link/regulator_link.h"
#include "configurator/screens/screen_boxes.h"
#include "configurator/link/transfer/setting_reader.h"
#include "configurator/screens/box_tables.h"
#include "configurator/link/transfer/setting_sender.h"
#include "configurator/link/wait_box.h"
#include "configurator/metering/metering_timing.h"
#include "configurator/screens/editing_rules.h"
#include "configurator/link/common/number_format.h"
#include "platform/ui/busy_pointer.h"
#include "platform/ui/message_box.h"

#include <array>

namespace tarn::metering {

using tarn::link::SettingGroup;

namespace {

// The four setpoints are those of the Setting Adjustments screen's boxes 0 to 3: the
// items and scales come from that screen's table; the formats and lengths are this
// screen's own.
const std::array<SetpointBox, 4>& SetpointBoxes()
{
    // Built once on first use. The result of SettingOfBox is dereferenced, so it must return a
    // setting for Adjustments boxes 0 to 3.
    static const std::array<SetpointBox, 4> boxes = [] {
        const auto row = [](int box, int adjustmentsBox, const char* format, int maxLength) {
            const tarn::screens::BoxSetting setting =
                *tarn::screens::SettingOfBox(tarn::link::Screen::Adjustments, adjustmentsBox);
            return SetpointBox{box, setting.item, setting.scale, format, maxLength};
        };
        return std::array<SetpointBox, 4>{row(20, 0, "##0.0", 5), row(21, 1, "0.00", 4), row(22, 2, "###0.0", 6),
                                          row(23, 3, "0.000", 6)};
    }();
    return boxes;
}

constexpr int SensingVoltageBox = 3;
constexpr int MeteringLayoutBit = 32;
constexpr int FcrMode = 1;
constexpr int AvrMode = 2;
constexpr int VarOperation = 2;
constexpr int PfOperation = 1;

tarn::screens::BoxRef Ref(int box)
{
    return {MeteringScreenIndex, box};
}

} // namespace

// Returns nullptr for any box but 20 to 23; callers use this as the test for a setpoint box.
const SetpointBox* SetpointBoxOf(int box)
{
    for (const SetpointBox& b : SetpointBoxes()) {
        if (b.box == box)
            return &b;
    }
    return nullptr;
}

// FCR mode wins: in FCR, field current box 21 is highlighted whatever sys[5] holds. In AVR, var
// operation picks 22, PF picks 23, and anything else picks the voltage box 20.
int HighlightedSetpointBox(const tarn::link::UnitSettings& settings)
{
    if (settings.SysValues[4] == FcrMode)
        return 21;
    if (settings.SysValues[5] == VarOperation)
        return 22;
    if (settings.SysValues[5] == PfOperation)
        return 23;
    return 20;
}

// The setpoint boxes as the shared editing rules see a box array.
class MeteringScreenController::BoxAdapter : public tarn::screens::BoxArrayView {
public:
    explicit BoxAdapter(MeteringView& view) : view_(view) {}
    // True only for the four setpoint boxes, so the shared rules touch nothing else.
    bool HasBox(int box) const override { return SetpointBoxOf(box) != nullptr; }
    QString BoxText(int box) const override { return view_.BoxText(box); }
    void SetBoxText(int box, const QString& text) override { view_.SetBoxText(box, text); }
    void SelectAllText(int box) override { view_.SelectBoxText(box); }
    void SetMaxLength(int box, int maxLength) override { view_.SetBoxMaxLength(box, maxLength); }
    void FocusBox(int box) override { view_.FocusBox(box); }
    // The setpoint boxes are enabled and coloured by the screen's own rules only.
    void SetBoxEnabled(int, bool) override {}
    bool IsBoxEnabled(int) const override { return true; }
    void SetBoxColour(int, const QColor&) override {}

private:
    MeteringView& view_;
};

MeteringScreenController::MeteringScreenController(MeteringContext context, tarn::screens::EditingState& editing,
                                                   MeteringView& view)
    : c_(context), editing_(editing), view_(view), boxes_(std::make_unique<BoxAdapter>(view))
{
}

MeteringScreenController::~MeteringScreenController() = default;

double MeteringScreenController::BoxNumber(int box) const
{
    return tarn::link::ConvertToNumber(view_.BoxText(box), c_.link().DecimalSeparator);
}

void MeteringScreenController::RefreshTextBoxes()
{
    auto& set = c_.link().UnitSettings.SetValues;
    const QChar sep = c_.link().DecimalSeparator;
    // A stored -1000 is rewritten to 1000 in the model itself before the boxes are filled.
    if (set[13] == -1000)
        set[13] = 1000;
    for (const SetpointBox& b : SetpointBoxes()) {
        // Item k is SetValues[k-1]. Example: a stored 1205 with factor 10 and format ##0.0 shows
        // as 120.5.
        view_.SetBoxText(b.box, tarn::link::FormatNumber(set[std::size_t(b.item - 1)] / b.factor,
                                                            QString::fromLatin1(b.format), sep));
    }
}

void MeteringScreenController::ShowModeLamps()
{
    const auto& sys = c_.link().UnitSettings.SysValues;
    view_.SetControlModeLamps(ControlModeLampsFor(sys[4]));
    view_.SetOperatingModeLamps(OperatingModeLampsFor(sys[5]));
    view_.SetVoltageMatchingLamps(VoltageMatchingLampsFor(sys[8]));
}

void MeteringScreenController::Highlight(int box)
{
    for (const SetpointBox& b : SetpointBoxes())
        view_.SetBoxHighlighted(b.box, b.box == box);
}

void MeteringScreenController::ShowAndHighlight(int box)
{
    // Shows the stored value unformatted through PlainNumber, unlike RefreshTextBoxes; callers
    // pass only setpoint boxes.
    const SetpointBox* b = SetpointBoxOf(box);
    const double value = c_.link().UnitSettings.SetValues[std::size_t(b->item - 1)];
    view_.SetBoxText(box, tarn::link::PlainNumber(value / b->factor, c_.link().DecimalSeparator));
    Highlight(box);
}

// Reads the box's Set item first, so the text shows what the unit now holds.
void MeteringScreenController::ReReadAndHighlight(int box)
{
    tarn::link::ReadSetting(c_.transfer, SettingGroup::Set, SetpointBoxOf(box)->item);
    ShowAndHighlight(box);
}

// With the port closed, the message appears only while edits are enabled, but offline runs either
// way. With the port open, online runs only while edits are enabled, after a lead delay, with
// DeviceBusy set around it.
void MeteringScreenController::Operate(const std::function<void()>& online, const std::function<void()>& offline)
{
    tarn::link::LinkState& s = c_.link();
    if (!s.CommPortOpen) {
        if (s.EditsEnabled)
            tarn::ui::MessageBox(NoCommunicationText, ProgramTitle, tarn::ui::Icon::Information, tarn::ui::Buttons::Ok);
        offline();
        return;
    }
    if (!s.EditsEnabled)
        return;
    tarn::ui::BusyPointer busy;
    s.DeviceBusy = true;
    c_.transfer.exchange.Delay(metering_timing::OperationLeadMs());
    online();
    s.DeviceBusy = false;
}

void MeteringScreenController::FcrAvrChanged()
{
    tarn::link::LinkState& s = c_.link();
    auto& sys = s.UnitSettings.SysValues;
    // Sys item 12 is sent as 1 on each click; the new mode is learned by reading item 5 into
    // sys[4]. The button stays disabled during the exchange.
    Operate(
        [&] {
            view_.SetFcrAvrButtonEnabled(false);
            tarn::link::SendSetting(c_.transfer, SettingGroup::Sys, 12, 1);
            c_.transfer.exchange.Delay(metering_timing::Pause(30));
            tarn::link::ReadSetting(c_.transfer, SettingGroup::Sys, 5);
            // In AVR the voltage box is re-read first, then the var or PF box, so the final
            // highlight falls on the operating mode's box.
            if (sys[4] == FcrMode) {
                view_.SetControlModeLamps(ControlModeLampsFor(FcrMode));
                ReReadAndHighlight(21);
            } else if (sys[4] == AvrMode) {
                view_.SetControlModeLamps(ControlModeLampsFor(AvrMode));
                ReReadAndHighlight(20);
                if (sys[5] == VarOperation)
                    ReReadAndHighlight(22);
                else if (sys[5] == PfOperation)
                    ReReadAndHighlight(23);
            }
            view_.SetFcrAvrButtonEnabled(true);
        },
        [&] {
            // Offline only flips between FCR (1) and AVR (2); any other stored mode is left alone.
            if (sys[4] != FcrMode && sys[4] != AvrMode)
                return;
            sys[4] = sys[4] == FcrMode ? AvrMode : FcrMode;
            view_.SetControlModeLamps(ControlModeLampsFor(sys[4]));
            Highlight(HighlightedSetpointBox(s.UnitSettings));
        });
    // Runs after both paths, so all four boxes show the model's values even when Operate did
    // nothing.
    RefreshTextBoxes();
}

void MeteringScreenController::ShowOperatingResult()
{
    const auto& sys = c_.link().UnitSettings.SysValues;
    view_.SetOperatingModeLamps(OperatingModeLampsFor(sys[5]));
}

void MeteringScreenController::OperatingOptionClicked(int index)
{
    tarn::link::LinkState& s = c_.link();
    auto& sys = s.UnitSettings.SysValues;
    // The box that follows an operating mode: its own setpoint in AVR mode, the voltage
    // (or in FCR mode the field current) setpoint when the mode is off.
    const auto follow = [&](bool read) {
        int box = -1;
        // Examples: var in AVR follows box 22, var in FCR follows none, and with the mode off the
        // box is 21 in FCR, otherwise 20.
        if (sys[5] == VarOperation || sys[5] == PfOperation) {
            if (sys[4] == AvrMode)
                box = sys[5] == VarOperation ? 22 : 23;
        } else {
            box = sys[4] == FcrMode ? 21 : 20;
        }
        if (box < 0)
            return;
        if (read)
            ReReadAndHighlight(box);
        else
            ShowAndHighlight(box);
    };
    Operate(
        [&] {
            // An index outside 0 to 2 sends nothing but still re-reads items 6 and 14 and
            // refreshes the lamps.
            if (index >= 0 && index <= 2)
                tarn::link::SendSetting(c_.transfer, SettingGroup::Sys, 14, index);
            c_.transfer.exchange.Delay(metering_timing::Pause(20));
            tarn::link::ReadSetting(c_.transfer, SettingGroup::Sys, 6);
            tarn::link::ReadSetting(c_.transfer, SettingGroup::Sys, 14);
            ShowOperatingResult();
            follow(true);
        },
        [&] {
            if (index < 0 || index > 2)
                return;
            sys[5] = index;
            ShowOperatingResult();
            follow(false);
        });
}

void MeteringScreenController::VoltageMatchingClicked(int index)
{
    auto& sys = c_.link().UnitSettings.SysValues;
    Operate(
        [&] {
            c_.transfer.exchange.Delay(metering_timing::Pause(50));
            // Only index 1 sends 1; every other index sends 0. The read of item 9 brings the
            // result into sys[8].
            tarn::link::SendSetting(c_.transfer, SettingGroup::Sys, 17, index == 1 ? 1 : 0);
            c_.transfer.exchange.Delay(metering_timing::Pause(50));
            tarn::link::ReadSetting(c_.transfer, SettingGroup::Sys, 9);
            view_.SetVoltageMatchingLamps(VoltageMatchingLampsFor(sys[8]));
        },
        [&] {
            // Offline, a negative index changes nothing; 1 stores 1 and any other index stores 0.
            if (index < 0)
                return;
            sys[8] = index == 1 ? 1 : 0;
            view_.SetVoltageMatchingLamps(VoltageMatchingLampsFor(sys[8]));
        });
}

void MeteringScreenController::RaiseClicked()
{
    Operate(
        [&] {
            // Sys item 15 (16 in LowerClicked) is sent as 1 per click, then the highlighted
            // setpoint is re-read so its box shows the stepped value.
            tarn::link::SendSetting(c_.transfer, SettingGroup::Sys, 15, 1);
            c_.transfer.exchange.Delay(metering_timing::Pause(50));
            ReReadAndHighlight(HighlightedSetpointBox(c_.link().UnitSettings));
            c_.transfer.exchange.Delay(metering_timing::Pause(20));
        },
        [] {});
    // Hidden after every click, also when Operate returned without acting.
    c_.transfer.waitBox.Hide();
}

void MeteringScreenController::LowerClicked()
{
    Operate(
        [&] {
            tarn::link::SendSetting(c_.transfer, SettingGroup::Sys, 16, 1);
            c_.transfer.exchange.Delay(metering_timing::Pause(20));
            ReReadAndHighlight(HighlightedSetpointBox(c_.link().UnitSettings));
            c_.transfer.exchange.Delay(metering_timing::Pause(20));
        },
        [] {});
    c_.transfer.waitBox.Hide();
}

std::optional<tarn::screens::BoxRanges> MeteringScreenController::LeaveRanges(int box,
                                                                             const tarn::link::UnitSettings& settings)
{
    const auto& set = settings.SetValues;
    switch (box) {
    // Box 20's range is the band ApplyVoltageBand stores in SetValues[2] and [3]. Box 21's limits
    // are held in hundredths, so 250 allows 2.5. Box 23 accepts either -1 to -0.6 or 0.6 to 1.
    case 20: return tarn::screens::BoxRanges{{set[2], set[3]}, std::nullopt};
    case 21: return tarn::screens::BoxRanges{{set[6] / 100, set[7] / 100}, std::nullopt};
    case 22: return tarn::screens::BoxRanges{{-100, 100}, std::nullopt};
    case 23: return tarn::screens::BoxRanges{{-1, -0.6}, tarn::screens::ValueRange{0.6, 1}};
    default: return std::nullopt;
    }
}

void MeteringScreenController::BoxFocusIn(int box)
{
    const SetpointBox* b = SetpointBoxOf(box);
    if (!b)
        return;
    // The value at focus-in is saved with the editing state before the shared rule selects the
    // text and applies the box's length and format.
    editing_.saveValue(box, BoxNumber(box));
    tarn::screens::SelectTextBoxText(*boxes_, Ref(box), editing_, b->maxLength, QString::fromLatin1(b->format),
                                     c_.link().DecimalSeparator);
}

tarn::screens::CheckResult MeteringScreenController::CheckBox(int box, bool enter)
{
    const SetpointBox* b = SetpointBoxOf(box);
    if (!b)
        return tarn::screens::CheckResult::Skipped;
    // LeaveRanges has a case for each box SetpointBoxOf accepts, so the check above guarantees a
    // value to dereference.
    return tarn::screens::CheckTextBoxRange(
        *boxes_, Ref(box), editing_, *LeaveRanges(box, c_.link().UnitSettings), QString::fromLatin1(b->format),
        c_.link().DecimalSeparator, enter ? tarn::screens::CheckTrigger::Enter : tarn::screens::CheckTrigger::FocusOut);
}

void MeteringScreenController::BoxFocusOut(int box)
{
    CheckBox(box, false);
}

bool MeteringScreenController::BoxKeyPress(int box, int& keyCode)
{
    const QChar sep = c_.link().DecimalSeparator;
    // Any key but Enter records the active box and returns the filter's answer; Enter runs the
    // range check instead and always returns false.
    if (keyCode != tarn::screens::KeyEnter) {
        editing_.ActiveBoxIndex = box;
        return tarn::screens::FilterNumericKey(keyCode, sep);
    }
    tarn::screens::FilterNumericKey(keyCode, sep);
    const tarn::screens::CheckResult result = CheckBox(box, true);
    editing_.ActiveBoxIndex = box;
    // Only a text that passed the range check is stored or sent: a refused entry
    // leaves the regulator and the model as they were.
    if (result == tarn::screens::CheckResult::Passed)
        EnterSetpoint(box);
    return false;
}

void MeteringScreenController::EnterSetpoint(int box)
{
    const SetpointBox* b = SetpointBoxOf(box);
    if (!b)
        return;
    tarn::link::LinkState& s = c_.link();
    // The connection is closing: no setpoint goes out any more.
    if (s.Ending)
        return;
    tarn::link::TransferContext& t = c_.transfer;
    tarn::ui::BusyPointer busy;
    t.waitBox.Show();
    const double number = BoxNumber(box);
    if (s.CommPortOpen) {
        s.DeviceBusy = true;
        t.exchange.Delay(metering_timing::OperationLeadMs());
        // Example: 120.5 with factor 10 sends 1205. The item is then read back, so the box shows
        // the unit's value rather than the typed text.
        tarn::link::SendSetting(t, SettingGroup::Set, b->item, tarn::link::RoundToInt32(number * b->factor));
        t.exchange.Delay(metering_timing::Pause(10));
        tarn::link::ReadSetting(t, SettingGroup::Set, b->item);
        t.exchange.Delay(metering_timing::Pause(5));
        view_.SetBoxText(box, tarn::link::FormatNumber(s.UnitSettings.SetValues[std::size_t(b->item - 1)] / b->factor,
                                                          QString::fromLatin1(b->format), s.DecimalSeparator));
        s.DeviceBusy = false;
    } else {
        // Offline, the unrounded product goes into the model through setItem.
        s.UnitSettings.setItem(SettingGroup::Set, b->item, number * b->factor);
    }
    t.exchange.Delay(metering_timing::Pause(40));
    t.waitBox.Hide();
}

QString MeteringScreenController::RangeHelpText(int box, const tarn::link::UnitSettings& settings, QChar sep)
{
    const auto& set = settings.SetValues;
    const auto plain = [sep](double v) { return tarn::link::PlainNumber(v, sep); };
    const auto pattern = [sep](double v, const char* p) {
        return tarn::link::FormatNumber(v, QString::fromLatin1(p), sep);
    };
    switch (box) {
    // The limits come from the same SetValues as LeaveRanges, so the help matches the check.
    case 20:
        return QStringLiteral("Setpoint Voltage from ") + plain(set[2]) + QStringLiteral(" to") + plain(set[3]) +
               QStringLiteral(" in ") + pattern(0.1, "0.0") + QStringLiteral(" steps.");
    case 21:
        return QStringLiteral("FCR Field current setting from ") + plain(set[6] / 100) + QStringLiteral(" to ") +
               plain(set[7] / 100) + QStringLiteral(" A in ") + pattern(0.01, "0.00") + QStringLiteral(" A steps.");
    case 22:
        return QStringLiteral("VAR setting from -100 to 100% of rated in ") + pattern(0.1, "0.0") +
               QStringLiteral("% steps.");
    case 23:
        return QStringLiteral("PF setting from ") + pattern(-0.6, "0.0") +
               QStringLiteral(" (negative value means lead PF) to -1 (=1) or from ") + pattern(0.6, "0.0") +
               QStringLiteral(" (positive value means lag PF) to 1 in ") + pattern(0.001, "0.000") +
               QStringLiteral(" steps.");
    default: return {};
    }
}

void MeteringScreenController::BoxDoubleClick(int box)
{
    const QString text = RangeHelpText(box, c_.link().UnitSettings, c_.link().DecimalSeparator);
    // Boxes without help text show no message.
    if (!text.isEmpty())
        tarn::ui::MessageBox(text, ProgramTitle, tarn::ui::Icon::Information, tarn::ui::Buttons::Ok);
}

void MeteringScreenController::Load()
{
    tarn::ui::BusyPointer busy;
    tarn::link::LinkState& s = c_.link();
    RefreshTextBoxes();
    ShowModeLamps();
    c_.transfer.meteringControl.EnableMeteringControls(s.MeteringOn);
    // Edits follow MeteringOn: with metering off and the port open, Operate ignores the buttons.
    s.EditsEnabled = s.MeteringOn;
}

void MeteringScreenController::ApplyModelLayout()
{
    int& pending = c_.connection.ModelLayoutPending;
    // Bit 32 of ModelLayoutPending marks this screen's layout as due; clearing it applies the
    // layout once per pending change.
    if (!(pending & MeteringLayoutBit))
        return;
    view_.ApplyVariantLayout(c_.link().UnitIsModelA);
    pending &= ~MeteringLayoutBit;
}

void MeteringScreenController::ApplyVoltageBand()
{
    tarn::link::UnitSettings& u = c_.link().UnitSettings;
    // Example: CnfValues[10] 1200 and RegValues[11] 100 give a band of 120, so the range is 120 -
    // 1.2 = 118.8 to 121.2.
    const double sensing = u.CnfValues[10];
    const double band = u.RegValues[11] * sensing * 0.001;
    double& lower = u.SetValues[2];
    double& upper = u.SetValues[3];
    lower = sensing / 10 - band / 100;
    upper = sensing / 10 + band / 100;
    // The lower bound is raised to at least 85; the upper bound is capped at 660 only when the
    // lower bound needed no change.
    if (lower < 85)
        lower = 85;
    else if (upper > 660)
        upper = 660;
}

void MeteringScreenController::Activate()
{
    tarn::link::LinkState& s = c_.link();
    tarn::screens::ScreenTraffic& t = c_.transfer;
    // Box 20 first shows the System Config screen's sensing voltage text; RefreshTextBoxes below
    // replaces it with the stored setpoint.
    view_.SetBoxText(20, t.screens.BoxText(tarn::link::Screen::SystemConfig, SensingVoltageBox));
    if (s.CommPortOpen) {
        t.waitBox.Show();
        ApplyModelLayout();
    }
    // Cnf items 6 and 7 fill cnf[5] and cnf[6], which enable the operating and voltage matching
    // controls when 1.
    tarn::link::ReadSetting(t, SettingGroup::Cnf, 6);
    tarn::link::ReadSetting(t, SettingGroup::Cnf, 7);
    t.exchange.Delay(metering_timing::ActivationSettleMs());
    // Stays set while this screen is shown; the other screens' activation clears it.
    s.CommBusy = true;
    const auto& cnf = s.UnitSettings.CnfValues;
    view_.SetOperatingControlsEnabled(cnf[5] == 1);
    if (!s.UnitIsModelA)
        view_.SetVoltageMatchingControlsEnabled(cnf[6] == 1);
    view_.ShowTab(c_.metering.MeteringTabIndex);

    tarn::ui::BusyPointer busy;
    tarn::link::ReadSetting(t, SettingGroup::Sys, 5);
    // Modes and setpoints are re-read only while edits are enabled; otherwise the model's values
    // are shown.
    if (s.EditsEnabled) {
        tarn::link::ReadSetting(t, SettingGroup::Sys, 6);
        if (!s.UnitIsModelA)
            tarn::link::ReadSetting(t, SettingGroup::Sys, 9);
        for (const int item : {2, 6, 10, 14})
            tarn::link::ReadSetting(t, SettingGroup::Set, item);
        tarn::link::ReadSetting(t, SettingGroup::Sys, 14);
    }
    // Runs before RefreshTextBoxes and Highlight, so SetValues[2] and [3] hold the current band
    // when box 20 is checked.
    ApplyVoltageBand();
    RefreshTextBoxes();
    view_.SetControlModeLamps(ControlModeLampsFor(s.UnitSettings.SysValues[4]));
    Highlight(HighlightedSetpointBox(s.UnitSettings));
    // Clears DeviceBusy, the flag WaitWhileDeviceBusy in the metering loop waits on.
    s.DeviceBusy = false;
    t.waitBox.Hide();
}

void MeteringScreenController::TabClicked(int shownTab)
{
    // The tab is remembered for every tab; only tab 0 re-reads settings and refreshes the boxes.
    c_.metering.MeteringTabIndex = shownTab;
    if (shownTab != 0)
        return;
    tarn::ui::BusyPointer busy;
    tarn::link::LinkState& s = c_.link();
    tarn::link::TransferContext& t = c_.transfer;
    tarn::link::ReadSetting(t, SettingGroup::Sys, 12);
    if (s.EditsEnabled) {
        tarn::link::ReadSetting(t, SettingGroup::Sys, 13);
        tarn::link::ReadSetting(t, SettingGroup::Sys, 14);
        for (const int item : {2, 6, 10, 14})
            tarn::link::ReadSetting(t, SettingGroup::Set, item);
    }
    RefreshTextBoxes();
    t.meteringControl.PollAlarmStatus();
}

void MeteringScreenController::Unload()
{
    // Saved so the next Activate opens the same tab.
    c_.metering.MeteringTabIndex = view_.CurrentTab();
    c_.link().EditsEnabled = false;
}

} // namespace tarn::metering
