/*
 * Runs the four-tab step-response screen (AVR, FCR, VAR, PF) through an AnalysisView and a
 * metering loop. Activate chooses the tab, reads Set items from the regulator, seeds fields_ from
 * SetValues, and then runs InitializeTab, which computes step setpoints and knob scales, followed
 * by ProcessTab, which writes fields_ into the boxes. Step buttons, the send button, the knob and
 * box edits each change fields_ and then call ProcessTab. Sending goes through SendSetpoint, which
 * stops metering, sends one command, stores the value the regulator repeats back and restarts
 * metering. BoxSpecs drives the range checks and help texts for the editable boxes. The controller
 * shares LinkState, the editing state and the tab selection with the rest of the program.
 */
#include "configurator/metering/analysis_controller.h"

#include "configurator/link/common/number_routines.h"
#include "configurator/link/main_window_services.h"
#include "configurator/link/protocol.h"
#include "configurator/link/regulator_link.h"
#include "configurator/link/transfer/setting_reader.h"
#include "configurator/link/transfer/setting_sender.h"
#include "configurator/link/transfer/setting_values.h"
#include "configurator/link/transfer/transfer_messages.h"
#include "configurator/link/wait_box.h"
#include "configurator/metering/metering_timing.h"
#include "configurator/metering/number_text.h"
#include "configurator/screens/editing_rules.h"
#include "configurator/link/common/number_format.h"
#include "platform/ui/busy_pointer.h"
#include "platform/ui/message_box.h"

#include <array>
#include <cmath>

namespace tarn::metering {

using tarn::link::SettingGroup;

namespace {

// Selects which bounds CheckBox gives a box: the tab's nominal, its limits, the stored maximum
// percentages, the kVAR minimum and maximum, or −1..1.
enum class RangeKind { NominalToUpper, LowerToNominal, LowerToUpper, MaxIncrease, MaxDecrease, Kvar, PowerFactor };

struct BoxSpec {
    int box;
    int tab;
    int maxLength;
    const char* pattern;
    RangeKind range;
};

// Lists each editable box with its tab, the maximum length used when its text is selected, the
// format pattern used for its range check, and its range kind. Boxes not listed here are ignored
// by the focus, key, check and double-click handlers.
constexpr std::array<BoxSpec, 17> BoxSpecs{{
    {3, AvrTab, 6, "###0.0", RangeKind::NominalToUpper},
    {5, AvrTab, 6, "###0.0", RangeKind::LowerToNominal},
    {23, AvrTab, 6, "###0.0", RangeKind::LowerToUpper},
    {66, AvrTab, 5, "#0", RangeKind::MaxIncrease},
    {67, AvrTab, 5, "#0", RangeKind::MaxDecrease},
    {6, FcrTab, 4, "#0.00", RangeKind::NominalToUpper},
    {8, FcrTab, 4, "#0.00", RangeKind::LowerToNominal},
    {25, FcrTab, 4, "#0.00", RangeKind::LowerToUpper},
    {56, FcrTab, 5, "#00", RangeKind::MaxIncrease},
    {57, FcrTab, 5, "#00", RangeKind::MaxDecrease},
    {0, VarTab, 5, "#0.0", RangeKind::NominalToUpper},
    {9, VarTab, 5, "#0.0", RangeKind::LowerToNominal},
    {1, VarTab, 5, "#0.0", RangeKind::LowerToUpper},
    {11, VarTab, 8, "#0.00", RangeKind::Kvar},
    {15, PfTab, 6, "#0.000", RangeKind::PowerFactor},
    {18, PfTab, 6, "#0.000", RangeKind::PowerFactor},
    {24, PfTab, 6, "#0.000", RangeKind::PowerFactor},
}};

const BoxSpec* SpecOf(int box)
{
    // A linear search that returns null for a box not listed in BoxSpecs.
    for (const BoxSpec& spec : BoxSpecs) {
        if (spec.box == box)
            return &spec;
    }
    return nullptr;
}

// (part / whole x 100) as a 16-bit integer; 0 where the whole is 0.
qint16 Percent(double part, double whole)
{
    // For example, a part of 24 and a whole of 240 give 10.
    return whole == 0 ? qint16(0) : tarn::link::RoundToInt16(part / whole * 100);
}

double RoundTo(double value, int decimals)
{
    const double factor = std::pow(10.0, decimals);
    // For example, RoundTo(0.4567, 2) multiplies by 100, rounds 45.67 to 46 and returns 0.46.
    // nearbyint follows the current rounding mode, which by default rounds ties to even.
    return std::nearbyint(value * factor) / factor;
}

tarn::screens::BoxRef Ref(int box)
{
    // Every box the editing helpers handle is addressed on the Analysis screen.
    return {AnalysisScreenIndex, box};
}

} // namespace

AnalysisController::AnalysisController(MeteringContext context, tarn::screens::EditingState& editing,
                                       AnalysisView& view)
    : c_(context), editing_(editing), view_(view), loop_(context, view)
{
}

double AnalysisController::NominalOf(int tab) const
{
    // Nominal holds the regulator's integer value, and dividing by the tab's scale gives the value
    // as displayed. For example, a stored 1200 with a scale of 10 shows as 120.
    return fields_.tabs[std::size_t(tab)].Nominal / FactsOf(tab).scale;
}

double AnalysisController::BoxNumber(int box) const
{
    return tarn::link::ConvertToNumber(view_.BoxText(box), c_.link().DecimalSeparator);
}

QString AnalysisController::Plain(double value) const
{
    return SignedPlainText(value, c_.link().DecimalSeparator);
}

void AnalysisController::Activate()
{
    tarn::link::LinkState& s = c_.link();
    tarn::link::TransferContext& t = c_.transfer;
    // The wait box is shown only when the port is open, but it is hidden after the reads either
    // way.
    if (s.CommPortOpen)
        t.waitBox.Show();
    ShowActiveTab();
    t.exchange.Delay(metering_timing::AnalysisLeadMs());
    c_.metering.AnalysisActive = true;
    // These Set items are read into UnitSettings first, because the loop below fills every tab
    // from SetValues.
    for (const int item : {10, 10, 6, 14, 2})
        tarn::link::ReadSetting(t, SettingGroup::Set, item);
    t.waitBox.Hide();

    const auto& set = s.UnitSettings.SetValues;
    for (int tab = 0; tab < AnalysisTabCount; ++tab) {
        const TabFacts& facts = FactsOf(tab);
        TabFields& f = fields_.tabs[std::size_t(tab)];
        // Item numbers start at 1, so item − 1 indexes SetValues. Nominal keeps the rounded raw
        // value, while MeterValue is scaled for display.
        f.Nominal = tarn::link::RoundToInt16(set[std::size_t(facts.item - 1)]);
        f.MeterValue = set[std::size_t(facts.item - 1)] / facts.scale;
    }
    // All tabs are initialised before any is processed, because ProcessTab writes out the step
    // setpoints and percentages that InitializeTab computes.
    for (int tab = 0; tab < AnalysisTabCount; ++tab)
        InitializeTab(tab);
    for (int tab = 0; tab < AnalysisTabCount; ++tab)
        ProcessTab(tab);
    // Drawn pressed only: the nominal is where the regulator already stands.
    for (int tab = 0; tab < AnalysisTabCount; ++tab)
        LightStep(tab, 0);

    if (s.CommPortOpen) {
        // The stop-then-start sequence sets StepResponseRunning afresh, and only then does the
        // loop start. Without an open port no metering starts.
        StopMetering();
        StartMetering();
        loop_.RunStepResponseMetering();
    }
}

void AnalysisController::Deactivate()
{
    StopMetering();
}

void AnalysisController::ShowActiveTab()
{
    tarn::link::LinkState& s = c_.link();
    view_.ShowTab(AvrTab);
    const qint32 control = s.UnitSettings.SysValues[4];
    const qint32 operating = s.UnitSettings.SysValues[5];
    // A SysValues[4] of 1 leaves only the FCR tab available. Any other value makes AVR available,
    // with VAR added when SysValues[5] is 2 and PF added when it is 1.
    if (control != 1) {
        c_.tabs.AnalysisTab = AvrTab;
        view_.SetTabAvailable(AvrTab, true);
        view_.SetTabAvailable(FcrTab, false);
        view_.SetTabAvailable(VarTab, operating == 2);
        view_.SetTabAvailable(PfTab, operating == 1);
        view_.ShowTab(AvrTab);
    } else {
        c_.tabs.AnalysisTab = FcrTab;
        view_.SetTabAvailable(AvrTab, false);
        view_.SetTabAvailable(FcrTab, true);
        view_.SetTabAvailable(VarTab, false);
        view_.SetTabAvailable(PfTab, false);
        view_.ShowTab(FcrTab);
    }
}

void AnalysisController::StartMetering()
{
    tarn::link::LinkState& s = c_.link();
    // The response labels are touched only while Analysis is the current screen, but the flags are
    // set either way.
    const bool onScreen = c_.transfer.navigation.CurrentScreenTag() == tarn::link::Screen::Analysis;
    if (s.CommPortOpen) {
        if (onScreen)
            view_.SetResponseLabelsEnabled(true);
        s.EditsEnabled = true;
        s.StepResponseRunning = true;
    } else {
        s.StepResponseRunning = false;
        if (onScreen)
            view_.SetResponseLabelsEnabled(false);
        s.EditsEnabled = false;
    }
}

void AnalysisController::StopMetering()
{
    tarn::ui::BusyPointer busy;
    tarn::link::LinkState& s = c_.link();
    // The settle delay, under a busy pointer, happens only when a step response was running.
    if (s.StepResponseRunning) {
        s.StepResponseRunning = false;
        c_.transfer.exchange.Delay(metering_timing::StopSettleMs());
    }
}

void AnalysisController::InitializeTab(int tab)
{
    const TabLimits lim = LimitsOf(tab, c_.link().UnitSettings);
    const double n = NominalOf(tab);
    TabFields& f = fields_.tabs[std::size_t(tab)];
    // The knob runs from the tab's lower limit to its upper limit, each rounded to a 16-bit
    // integer.
    KnobScale knob{double(qint16(tarn::link::RoundToInt16(lim.lower))), double(tarn::link::RoundToInt16(lim.upper)), 0, 0};
    switch (tab) {
    case AvrTab:
    case FcrTab: {
        f.IncrementSetpoint = lim.upper;
        f.DecrementSetpoint = lim.lower;
        // A nominal of 0 allows no percent change (and divides nothing).
        f.MaxIncreasePercent = Percent(lim.upper - n, n);
        f.MaxDecreasePercent = Percent(n - lim.lower, n);
        if (tab == FcrTab) {
            view_.SetBoxEnabled(56, f.Nominal != 0);
            view_.SetBoxEnabled(57, f.Nominal != 0);
            knob.majorTick = 0.5;
        } else {
            // For example, limits of 100 and 600 give 500 / 25 = 20, so the major tick is 100 and
            // the minor tick 20.
            knob.majorTick = 5.0 * tarn::link::RoundToInt16((lim.upper - lim.lower) / 25);
        }
        knob.minorTick = knob.majorTick / 5;
        // Each step percentage is capped at 10. A maximum of 15 gives 10, and a maximum of 7 stays
        // 7. With a nominal of 240 and 10% each way, the step setpoints are 264 and 216.
        f.IncreasePercent = f.MaxIncreasePercent < 11 ? f.MaxIncreasePercent : qint16(10);
        f.DecreasePercent = f.MaxDecreasePercent < 11 ? f.MaxDecreasePercent : qint16(10);
        f.IncrementSetpoint = n * f.IncreasePercent / 100 + n;
        f.DecrementSetpoint = n - n * f.DecreasePercent / 100;
        view_.SetKnobScale(tab, knob);
        break;
    }
    case VarTab:
        // The VAR steps lie at least 50 above and 50 below zero. A nominal beyond ±50 becomes the
        // step on its own side.
        f.IncrementSetpoint = n <= 50 ? 50 : n;
        f.DecrementSetpoint = n >= -50 ? -50 : n;
        knob.majorTick = 10.0 * tarn::link::RoundToInt16((lim.upper - lim.lower) / 100);
        knob.minorTick = knob.majorTick / 5;
        view_.SetKnobScale(tab, knob);
        break;
    default:
        // The PF steps are fixed at −0.8 and 0.8, and the PF knob scale is left unchanged.
        f.DecrementSetpoint = -0.8;
        f.IncrementSetpoint = 0.8;
        break;
    }
    f.Setpoint = n;
}

void AnalysisController::ProcessTab(int tab)
{
    const TabFacts& facts = FactsOf(tab);
    const TabLimits lim = LimitsOf(tab, c_.link().UnitSettings);
    const QChar sep = c_.link().DecimalSeparator;
    TabFields& f = fields_.tabs[std::size_t(tab)];
    if (tab == PfTab)
        f.MeterValue = CheckPFRange(f.MeterValue, lim.lower, lim.upper);
    view_.SetKnobValue(tab, f.MeterValue);
    view_.SetBoxText(facts.nominalBox, Plain(NominalOf(tab)));
    view_.SetBoxText(facts.meterBox, Plain(f.MeterValue));
    view_.SetBoxText(facts.currentBox, Plain(f.Setpoint));
    switch (tab) {
    case AvrTab:
    case FcrTab:
        view_.SetBoxText(facts.increasePercentBox, Plain(f.IncreasePercent));
        view_.SetBoxText(facts.decreasePercentBox, Plain(f.DecreasePercent));
        if (tab == FcrTab)
            view_.SetBoxText(facts.incrementBox, Plain(f.IncrementSetpoint));
        // At most one step setpoint is clamped per call. The increment is checked first, and the
        // decrement only when the increment is within the limit.
        if (f.IncrementSetpoint > lim.upper)
            f.IncrementSetpoint = lim.upper;
        else if (f.DecrementSetpoint < lim.lower)
            f.DecrementSetpoint = lim.lower;
        if (tab == AvrTab) {
            view_.SetBoxText(facts.incrementBox, tarn::link::FormatNumber(f.IncrementSetpoint, QStringLiteral("#.0"), sep));
            view_.SetBoxText(facts.decrementBox, tarn::link::FormatNumber(f.DecrementSetpoint, QStringLiteral("#.0"), sep));
        } else {
            view_.SetBoxText(facts.decrementBox, Plain(f.DecrementSetpoint));
        }
        break;
    case VarTab:
        view_.SetBoxText(facts.incrementBox, Plain(f.IncrementSetpoint));
        view_.SetBoxText(facts.decrementBox, Plain(f.DecrementSetpoint));
        // VAR also refreshes the kVAR box and the kVAR minimum and maximum.
        UpdateKVARValue();
        break;
    default:
        view_.SetBoxText(facts.incrementBox, Plain(f.IncrementSetpoint));
        view_.SetBoxText(facts.decrementBox, Plain(f.DecrementSetpoint));
        break;
    }
}

double AnalysisController::RatedKvar() const
{
    const auto& cnf = c_.link().UnitSettings.CnfValues;
    // The product of five CnfValues, each divided by its own scale, times 1.7320508 and 0.6, over
    // 1000. It is 0 when any of those values is 0.
    return (cnf[10] / 10.0) * 1.7320508 * (cnf[17] / 1000.0) * (cnf[13] / 100.0) * (cnf[14] / 10.0) / 1000.0 * 0.6;
}

void AnalysisController::CalculateKVARMinMax(double ratedKvar)
{
    const auto& set = c_.link().UnitSettings.SetValues;
    // Set items 12 and 11 are read as thousandths of the rated value. For example, a rating of 500
    // and a SetValues[11] of 800 give a KVARMax of 400.
    fields_.KVARMax = set[11] * ratedKvar / 1000;
    fields_.KVARMin = set[10] * ratedKvar / 1000;
}

void AnalysisController::UpdateKVARValue()
{
    const double rated = RatedKvar();
    CalculateKVARMinMax(rated);
    // Box 11 shows the rating times the VAR meter percentage. For example, a rating of 500 at 20%
    // gives 100.00.
    view_.SetBoxText(11, tarn::link::FormatNumber(rated * fields_.tabs[VarTab].MeterValue / 100, QStringLiteral("#0.00"),
                                                     c_.link().DecimalSeparator));
}

void AnalysisController::SendSetpoint(int tab)
{
    tarn::link::LinkState& s = c_.link();
    // Without an open port the user gets a message, nothing is sent and metering is left as it
    // was.
    if (!s.CommPortOpen) {
        tarn::ui::MessageBox(NoCommunicationText, ProgramTitle, tarn::ui::Icon::Information, tarn::ui::Buttons::Ok);
        return;
    }
    StopMetering();
    const TabFacts& facts = FactsOf(tab);
    // The command is the tab's command text followed by setpoint × scale as a 16-bit integer. For
    // example, 120.5 with a scale of 10 appends 1205.
    const qint16 value = tarn::link::RoundToInt16(fields_.tabs[std::size_t(tab)].Setpoint * facts.scale);
    const QString command = QString::fromLatin1(facts.command) + QString::number(value);
    const tarn::link::ExchangeReply reply = c_.transfer.exchange.SendCommand(command, tarn::link::Prompt,
                                                                            s.ReplyTimeoutMs);
    // The regulator repeats the line with the value it kept: that value is the model's.
    const std::optional<QString> kept = reply.text.contains(tarn::link::RejectMark)
                                            ? std::nullopt
                                            : tarn::link::ItemValueText(reply.text, facts.item);
    // The repeated value is parsed with '.' as the separator, whatever the local one, and becomes
    // the stored Set item. Without such a value, a failed exchange shows the reply text; otherwise
    // an error is shown only while the port is still open.
    if (kept && tarn::link::LocaleNumber(kept->trimmed(), u'.')) {
        s.UnitSettings.setItem(SettingGroup::Set, facts.item, *tarn::link::LocaleNumber(kept->trimmed(), u'.'));
    } else if (reply.failed()) {
        tarn::ui::MessageBox(tarn::link::transfer_text::CommunicationsReturn + reply.text,
                             tarn::link::transfer_text::ErrorTitle, tarn::ui::Icon::Warning, tarn::ui::Buttons::Ok);
    } else if (s.CommPortOpen) {
        tarn::ui::MessageBox(tarn::link::transfer_text::SendError, ProgramTitle, tarn::ui::Icon::Warning,
                             tarn::ui::Buttons::Ok);
    }
    // Metering restarts on every path that got past the port check, including the failure paths.
    StartMetering();
}

void AnalysisController::StepButtonClicked(int tab, int element, bool pressed)
{
    if (tab < 0 || tab >= AnalysisTabCount)
        return;
    if (element >= 0 && element <= 2) {
        // litStep_ holds −1 for no step lit, 0 for nominal, 1 for increment and 2 for decrement.
        // An element outside 0..2 skips this bookkeeping and leaves the setpoint alone.
        int& lit = litStep_[std::size_t(tab)];
        // The lit step is released only by pressing another one: a click on it keeps it lit.
        if (!pressed && lit == element) {
            view_.SetStepButton(tab, element, true);
            return;
        }
        // Pressing a step releases the one lit before, with its own click.
        if (pressed && lit >= 0 && lit != element) {
            const int released = lit;
            // lit is cleared before the recursive release, so that the keep-lit guard above does
            // not press the old step again. On tabs other than AVR, that release also runs
            // ProcessTab.
            lit = -1;
            StepButtonClicked(tab, released, false);
        }
        if (pressed)
            lit = element;
    }
    const TabFacts& facts = FactsOf(tab);
    TabFields& f = fields_.tabs[std::size_t(tab)];
    if (pressed && element >= 0 && element <= 2) {
        // Each step loads its setpoint from the box it stands for: nominal, increment or
        // decrement.
        const int box = element == 0 ? facts.nominalBox : element == 1 ? facts.incrementBox : facts.decrementBox;
        f.Setpoint = BoxNumber(box);
    }
    view_.SetStepButton(tab, element, pressed);
    // On AVR the meter value and boxes are updated before sending, and only when a step is
    // pressed. The other tabs send first, then update the meter and boxes even when a step is
    // released.
    if (tab == AvrTab) {
        if (pressed) {
            f.MeterValue = f.Setpoint;
            ProcessTab(tab);
            SendSetpoint(tab);
        }
        return;
    }
    if (pressed)
        SendSetpoint(tab);
    f.MeterValue = f.Setpoint;
    ProcessTab(tab);
}

void AnalysisController::SendClicked(int tab)
{
    if (tab < 0 || tab >= AnalysisTabCount)
        return;
    TabFields& f = fields_.tabs[std::size_t(tab)];
    // The setpoint comes from the meter box. After sending, no step stays lit, because the value
    // may match none of them.
    f.Setpoint = BoxNumber(FactsOf(tab).meterBox);
    SendSetpoint(tab);
    f.MeterValue = f.Setpoint;
    ProcessTab(tab);
    LightStep(tab, -1);
}

void AnalysisController::LightStep(int tab, int element)
{
    litStep_[std::size_t(tab)] = element;
    // Only the drawn state and litStep_ change; no click handling or sending takes place.
    for (int step = 0; step < 3; ++step)
        view_.SetStepButton(tab, step, step == element);
}

void AnalysisController::KnobChanged(int tab, double value)
{
    if (tab < 0 || tab >= AnalysisTabCount)
        return;
    // The knob value is rounded to the tab's knobDecimals before it becomes the meter value.
    fields_.tabs[std::size_t(tab)].MeterValue = RoundTo(value, FactsOf(tab).knobDecimals);
    ProcessTab(tab);
}

void AnalysisController::TabClicked(int previousTab, int shownTab)
{
    // The previous tab is made current for the duration of the call, so that the question concerns
    // the tab being left. It is answered in mode 1.
    c_.tabs.AnalysisTab = previousTab;
    ReturnToNominal(1);
    c_.tabs.AnalysisTab = shownTab;
}

QString AnalysisController::ReturnToNominalText(int tab, const QString& n, const QString& sp)
{
    const QString crlf = QStringLiteral("\r\n");
    switch (tab) {
    case AvrTab:
        return QStringLiteral("Return to AVR Nominal Setpoint : ") + crlf + crlf +
               QStringLiteral("Click YES to return to Nominal Setpoint  :  ") + n + QStringLiteral(" Volts.") + crlf +
               QStringLiteral("Click NO to remain at Current Setpoint    :  ") + sp + QStringLiteral(" Volts.");
    case FcrTab:
        return QStringLiteral("Return to FCR Nominal Setpoint : ") + crlf + crlf +
               QStringLiteral("Click YES to return to Nominal Setpoint  :  ") + n + QStringLiteral(" Amps.") + crlf +
               QStringLiteral("Click NO to remain at Current Setpoint    :   ") + sp + QStringLiteral(" Amps.");
    case VarTab:
        return QStringLiteral("Return to VAR Nominal Setpoint : ") + crlf + crlf +
               QStringLiteral("Click YES to return to Nominal Setpoint  :  ") + n + QStringLiteral(" %.") + crlf +
               QStringLiteral("Click NO to remain at Current Setpoint    :   ") + sp + QStringLiteral(" %.");
    default:
        return QStringLiteral("Return to PF Nominal Setpoint : ") + crlf + crlf +
               QStringLiteral("Click YES to return to Nominal Setpoint : ") + n + crlf +
               QStringLiteral("Click NO to remain at Current Setpoint :    ") + sp;
    }
}

void AnalysisController::ReturnToNominal(int mode)
{
    tarn::link::LinkState& s = c_.link();
    const int tab = c_.tabs.AnalysisTab;
    if (!s.CommPortOpen || tab < 0 || tab >= AnalysisTabCount)
        return;
    TabFields& f = fields_.tabs[std::size_t(tab)];
    const TabFacts& facts = FactsOf(tab);
    const double n = NominalOf(tab);
    const double sp = f.Setpoint;
    // FCR compares at two decimals, while the other tabs compare exactly. An equal value asks
    // nothing.
    if (tab == FcrTab ? RoundTo(sp, 2) == RoundTo(n, 2) : sp == n)
        return;
    const tarn::ui::Answer answer =
        tarn::ui::MessageBox(ReturnToNominalText(tab, Plain(n), Plain(sp)), ProgramTitle, tarn::ui::Icon::Question,
                             tarn::ui::Buttons::YesNo, tarn::ui::Answer::Yes);
    if (answer == tarn::ui::Answer::Yes) {
        // In mode 1, a yes presses the nominal step, which sends through SendSetpoint. Other modes
        // send the Set item through SendSetting instead.
        if (mode == 1) {
            StepButtonClicked(tab, 0, true);
            return;
        }
        const qint32 nominal = tarn::link::RoundToInt32(n * facts.scale);
        const std::optional<double> before = s.UnitSettings.item(SettingGroup::Set, facts.item);
        tarn::link::SendSetting(c_.transfer, SettingGroup::Set, facts.item, nominal);
        const std::optional<double> after = s.UnitSettings.item(SettingGroup::Set, facts.item);
        // The send counts as refused only when the stored item is unchanged and differs from the
        // nominal. An item that already held the nominal counts as taken.
        if (after == before && after != std::optional<double>(nominal)) {
            // Not taken (the sender has said why): the regulator is still off nominal, so
            // the question comes again the next time the screen or the connection is left.
            c_.metering.AnalysisActive = true;
            return;
        }
        f.Setpoint = n;
        f.MeterValue = n;
        // The screen shows what the regulator now holds: the nominal step lit.
        LightStep(tab, 0);
        ProcessTab(tab);
        return;
    }
    // A no makes the current setpoint the new nominal. In mode 1 the steps and knob are then
    // rebuilt around it.
    f.Nominal = tarn::link::RoundToInt16(sp * facts.scale);
    if (mode == 1) {
        InitializeTab(tab);
        ProcessTab(tab);
    }
}

double AnalysisController::CheckPFRange(double value, double lower, double upper)
{
    // For example, with a lower of −0.8 and an upper of 0.8, 0.5 becomes 0.8, −0.3 becomes −0.8,
    // and 0.9 stays 0.9.
    if (value >= 0 && value < upper)
        return upper;
    if (value >= lower && value < 0)
        return lower;
    return value;
}

void AnalysisController::PFRangeCheck(int box, int flag)
{
    // position maps a power factor onto one continuous line: −0.9 → 0.4, −1 and 1 → 0.5, 0.9 →
    // 0.6. Flag 0 resets the box when its position is at or past the nominal's, and flag 1 resets
    // it when the position lies before. A reset writes the nominal in with the "0.000" pattern.
    const auto position = [](double p) { return p < 0 ? std::fabs(p) - 0.5 : 1.5 - p; };
    const double n = fields_.tabs[PfTab].Nominal / 1000.0;
    const double t = BoxNumber(box);
    const bool reset = flag == 0 ? position(t) >= position(n) : position(t) < position(n);
    if (reset)
        view_.SetBoxText(box, tarn::link::FormatNumber(n, QStringLiteral("0.000"), c_.link().DecimalSeparator));
}

void AnalysisController::ProcessPercentChange(int box)
{
    const auto& set = c_.link().UnitSettings;
    const double number = BoxNumber(box);
    // The box is mapped to its tab, and a box not listed here changes nothing.
    const int tab = box == 66 || box == 67 || box == 3 || box == 5 ? AvrTab
                    : box == 56 || box == 57 || box == 6 || box == 8 ? FcrTab
                    : box == 1 || box == 0 || box == 9              ? VarTab
                    : box == 24 || box == 15 || box == 18           ? PfTab
                                                                    : -1;
    if (tab < 0)
        return;
    TabFields& f = fields_.tabs[std::size_t(tab)];
    const TabLimits lim = LimitsOf(tab, set);
    const double n = NominalOf(tab);
    switch (box) {
    case 66:
    case 56:
        f.MaxIncreasePercent = Percent(lim.upper - n, n);
        // A percent box sets the percentage and the step derived from it, and recomputes the
        // maximum. For example, a nominal of 240 at 5% gives an increment of 252.
        f.IncreasePercent = tarn::link::RoundToInt16(number);
        f.IncrementSetpoint = n * f.IncreasePercent / 100 + n;
        break;
    case 67:
    case 57:
        f.MaxDecreasePercent = Percent(n - lim.lower, n);
        f.DecreasePercent = tarn::link::RoundToInt16(number);
        f.DecrementSetpoint = n - n * f.DecreasePercent / 100;
        break;
    case 3:
    case 6:
        f.IncrementSetpoint = number;
        // With a nominal of 0 the step box is stored but the percentage is left unchanged.
        if (n != 0)
            f.IncreasePercent = Percent(f.IncrementSetpoint - n, n);
        break;
    case 5:
    case 8:
        f.DecrementSetpoint = number;
        if (n != 0)
            f.DecreasePercent = Percent(n - f.DecrementSetpoint, n);
        break;
    case 1:
    case 24: f.MeterValue = number; break;
    case 0:
    case 15: f.IncrementSetpoint = number; break;
    // Boxes 9 and 18 reach this case, and each sets its tab's decrement step.
    default: f.DecrementSetpoint = number; break;
    }
    ProcessTab(tab);
}

void AnalysisController::BoxFocusIn(int box)
{
    const BoxSpec* spec = SpecOf(box);
    if (!spec)
        return;
    // The box's number is saved in the editing state before its text is selected.
    editing_.saveValue(box, BoxNumber(box));
    tarn::screens::SelectTextBoxText(view_, Ref(box), editing_, spec->maxLength, QString(), c_.link().DecimalSeparator);
}

void AnalysisController::CheckBox(int box, bool enter)
{
    const BoxSpec* spec = SpecOf(box);
    if (!spec)
        return;
    const tarn::link::UnitSettings& set = c_.link().UnitSettings;
    const TabLimits lim = LimitsOf(spec->tab, set);
    const TabFields& f = fields_.tabs[std::size_t(spec->tab)];
    const double n = NominalOf(spec->tab);
    tarn::screens::ValueRange range;
    switch (spec->range) {
    case RangeKind::NominalToUpper: range = {n, lim.upper}; break;
    case RangeKind::LowerToNominal: range = {lim.lower, n}; break;
    case RangeKind::LowerToUpper: range = {lim.lower, lim.upper}; break;
    // The percent boxes accept 0 up to the maximum stored by the last InitializeTab or
    // ProcessPercentChange.
    case RangeKind::MaxIncrease: range = {0, double(f.MaxIncreasePercent)}; break;
    case RangeKind::MaxDecrease: range = {0, double(f.MaxDecreasePercent)}; break;
    case RangeKind::Kvar: range = {RoundTo(fields_.KVARMin, 2), RoundTo(fields_.KVARMax, 2)}; break;
    case RangeKind::PowerFactor: range = {-1, 1}; break;
    }
    const QChar sep = c_.link().DecimalSeparator;
    const tarn::screens::CheckResult result = tarn::screens::CheckTextBoxRange(
        view_, Ref(box), editing_, tarn::screens::BoxRanges{range, std::nullopt}, QString::fromLatin1(spec->pattern),
        sep, enter ? tarn::screens::CheckTrigger::Enter : tarn::screens::CheckTrigger::FocusOut);
    // A skipped check leaves the box alone, with no PF adjustment and no apply.
    if (result == tarn::screens::CheckResult::Skipped)
        return;
    if (IsPfBox(box)) {
        // After the −1..1 check, a PF box is moved out of the band set by Set items 15 and 16,
        // read in thousandths. It is then checked against the nominal, with flag 0 for box 18 and
        // flag 1 for the others.
        const double v = CheckPFRange(BoxNumber(box), set.SetValues[14] / 1000.0, set.SetValues[15] / 1000.0);
        view_.SetBoxText(box, tarn::link::FormatNumber(v, QStringLiteral("0.000"), sep));
        PFRangeCheck(box, box == 18 ? 0 : 1);
    }
    // A focus-out only checks the box; only an Enter that passes the check changes fields_.
    if (enter && result == tarn::screens::CheckResult::Passed)
        ApplyEnter(box);
}

void AnalysisController::ApplyEnter(int box)
{
    switch (box) {
    case 23:
        fields_.tabs[AvrTab].MeterValue = BoxNumber(box);
        ProcessTab(AvrTab);
        break;
    case 25:
        fields_.tabs[FcrTab].MeterValue = BoxNumber(box);
        ProcessTab(FcrTab);
        break;
    case 11: {
        // No rated reactive power: no percent to convert to.
        const double rated = RatedKvar();
        if (rated != 0) {
            // With a non-zero rating, kVAR is converted to a percentage. For example, 100 against
            // a rating of 500 gives 20.0.
            fields_.tabs[VarTab].MeterValue = RoundTo(BoxNumber(box) / rated * 100, 1);
            ProcessTab(VarTab);
        }
        break;
    }
    default: ProcessPercentChange(box); break;
    }
}

void AnalysisController::BoxKeyPress(int box, int& keyCode)
{
    const QChar sep = c_.link().DecimalSeparator;
    // Any key other than Enter records the box as the active one and filters the key. Enter is
    // filtered, checked and applied, and then the box's text is selected again through BoxFocusIn.
    if (keyCode != tarn::screens::KeyEnter) {
        editing_.ActiveBoxIndex = box;
        tarn::screens::FilterNumericKey(keyCode, sep);
        return;
    }
    tarn::screens::FilterNumericKey(keyCode, sep);
    if (!SpecOf(box))
        return;
    CheckBox(box, true);
    BoxFocusIn(box);
}

void AnalysisController::BoxFocusOut(int box)
{
    CheckBox(box, false);
}

void AnalysisController::BoxDoubleClick(int box)
{
    const BoxSpec* spec = SpecOf(box);
    if (!spec)
        return;
    const QChar sep = c_.link().DecimalSeparator;
    const TabLimits lim = LimitsOf(spec->tab, c_.link().UnitSettings);
    const TabFields& f = fields_.tabs[std::size_t(spec->tab)];
    const QString n = Plain(NominalOf(spec->tab));
    const QString l = Plain(lim.lower);
    const QString u = Plain(lim.upper);
    const QString step1 = tarn::link::FormatNumber(0.1, QStringLiteral("0.0"), sep);
    const QString step2 = tarn::link::FormatNumber(0.01, QStringLiteral("0.00"), sep);
    const QString step3 = tarn::link::FormatNumber(0.001, QStringLiteral("0.000"), sep);
    // For example, range("AVR", "200", " to ", "260", "0.1") gives "AVR Setpoint from 200 to 260
    // in 0.1 steps.".
    const auto range = [](const char* what, const QString& from, const QString& middle, const QString& to,
                          const QString& step) {
        return QString::fromLatin1(what) + QStringLiteral(" Setpoint from ") + from + middle + to +
               QStringLiteral(" in ") + step + QStringLiteral(" steps.");
    };
    const QString to = QStringLiteral(" to ");
    // This wording is used for PF ranges that pass through ±1.
    const QString wrap = QStringLiteral(" to -1 and 1 to ");
    const auto percent = [this](const char* what, qint16 max) {
        return QString::fromLatin1(what) + QStringLiteral(" Setpoint % change from 0 to ") + Plain(max) +
               QStringLiteral(" in step of 1.");
    };
    const double nominal = NominalOf(spec->tab);
    QString text;
    switch (box) {
    case 0: text = range("VAR", n, to, u, step1); break;
    case 1: text = range("VAR", l, to, u, step1); break;
    case 9: text = range("VAR", l, to, n, step1); break;
    case 3: text = range("AVR", n, to, u, step1); break;
    case 5: text = range("AVR", l, to, n, step1); break;
    case 23: text = range("AVR", l, to, u, step1); break;
    case 6: text = range("FCR", n, to, u, step2); break;
    case 8: text = range("FCR", l, to, n, step2); break;
    case 25: text = range("FCR", l, to, u, step2); break;
    case 11:
        text = QStringLiteral("VAR Setpoint in KVAR from ") +
               tarn::link::FormatNumber(fields_.KVARMin, QStringLiteral("#0.00"), sep) + to +
               tarn::link::FormatNumber(fields_.KVARMax, QStringLiteral("#0.00"), sep) + QStringLiteral(" in ") +
               step1 + QStringLiteral(" steps.");
        break;
    // Box 15 uses the wrap wording when the nominal is negative, and box 18 uses it when the
    // nominal is positive.
    case 15: text = range("PF", n, nominal < 0 ? wrap : to, u, step3); break;
    case 18: text = range("PF", l, nominal <= 0 ? to : wrap, n, step3); break;
    case 24: text = range("PF", l, wrap, u, step3); break;
    case 56: text = percent("FCR", f.MaxIncreasePercent); break;
    case 57: text = percent("FCR", f.MaxDecreasePercent); break;
    case 66: text = percent("AVR", f.MaxIncreasePercent); break;
    case 67: text = percent("AVR", f.MaxDecreasePercent); break;
    default: return;
    }
    tarn::ui::MessageBox(text, ProgramTitle, tarn::ui::Icon::Information, tarn::ui::Buttons::Ok);
}

} // namespace tarn::metering
