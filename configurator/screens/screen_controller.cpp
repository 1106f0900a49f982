/*
 * Carries out the box handling that every settings screen shares. Each handler looks up the box's
 * rule in the screen's table and drives the view, the shared editing state and the settings
 * traffic from that rule. An edit runs FocusIn, which saves the box's current number, then
 * KeyPress for each key, then Enter or FocusOut, which range-check the text. Only an admitted
 * Enter stores the value offline, or sends the screen while the port is open.
 * StartAlarmTimerIfConnected and StopAlarmTimer keep the view's timer and the editing state's
 * running flag in step.
 */
#include "configurator/screens/screen_controller.h"

#include "configurator/link/common/number_routines.h"
#include "configurator/link/main_window_services.h"
#include "configurator/link/common/number_format.h"
#include "configurator/link/screen_number.h"
#include "configurator/screens/box_tables.h"
#include "configurator/screens/offline_store.h"
#include "configurator/screens/screen_sender.h"

namespace tarn::screens {

ScreenController::ScreenController(ScreenContext& context, ScreenView& view, tarn::link::Screen screen,
                                   QString formName, const std::vector<BoxRule>& boxes)
    : context_(context), view_(view), screen_(screen), formName_(std::move(formName)), rules_(boxes)
{
}

// The search runs in table order and the first rule with that index wins. A null result means the
// box has no rule, which each caller treats as nothing to select, check, help or show.
const BoxRule* ScreenController::RuleFor(int box) const
{
    for (const BoxRule& rule : rules_) {
        if (rule.index == box)
            return &rule;
    }
    return nullptr;
}

void ScreenController::FocusIn(int box)
{
    // The saved number is what a later refused entry brings back; the text is selected only for
    // boxes that have a rule.
    context_.editing.saveValue(box, tarn::link::ConvertToNumber(view_.BoxText(box), Separator()));
    if (const BoxRule* rule = RuleFor(box))
        SelectTextBoxText(view_, Ref(box), context_.editing, rule->maxLength, rule->focusFormat, Separator());
}

bool ScreenController::KeyPress(int box, int keyCode)
{
    // Returning false keeps Enter out of the box, since the check and store happen in PressEnter.
    if (keyCode == KeyEnter) {
        PressEnter(box);
        return false;
    }
    // The box becomes the shared active box before the filter decides, even when the key is then
    // refused.
    context_.editing.ActiveBoxIndex = box;
    const bool admitted = FilterNumericKey(keyCode, Separator());
    AfterKey(box);
    return admitted;
}

void ScreenController::FocusOut(int box)
{
    CheckBox(box, CheckTrigger::FocusOut);
}

void ScreenController::DoubleClick(int box)
{
    const BoxRule* rule = RuleFor(box);
    if (rule && rule->help)
        ShowRangeHelp(rule->help(context_.link()));
}

void ScreenController::AlarmTimerTick()
{
    if (!context_.link().CommBusy)
        context_.transfer.meteringControl.PollAlarmStatus();
}

void ScreenController::Deactivate()
{
    StopAlarmTimer();
}

void ScreenController::StopAlarmTimer()
{
    view_.SetAlarmTimerOn(false);
    context_.editing.AlarmTimerRunning = false;
}

void ScreenController::PressEnter(int box)
{
    // The filter still sees Enter, but its answer is ignored because Enter always goes on to the
    // check.
    int key = KeyEnter;
    FilterNumericKey(key, Separator());
    const CheckResult result = CheckForEnter(box);
    // AfterEnter runs in both cases, so a screen can react to a refusal as well. On refusal the
    // active box is left unchanged.
    if (result != CheckResult::Refused) {
        AdjustEnteredValue(box);
        context_.editing.ActiveBoxIndex = box;
        StoreOrSend(box);
    }
    AfterEnter(box, result);
    // The refusal's selection survives whatever the screen's step rewrote after it.
    if (result == CheckResult::Refused)
        view_.SelectAllText(box);
}

CheckResult ScreenController::CheckBox(int box, CheckTrigger trigger)
{
    const BoxRule* rule = RuleFor(box);
    // A missing rule, a missing range function, or a range function that returns nothing all count
    // as passed.
    if (!rule || !rule->ranges)
        return CheckResult::Passed;
    const std::optional<BoxRanges> ranges = rule->ranges(context_.link());
    if (!ranges)
        return CheckResult::Passed;
    return CheckTextBoxRange(view_, Ref(box), context_.editing, *ranges, rule->checkFormat, Separator(), trigger);
}

CheckResult ScreenController::CheckForEnter(int box)
{
    if (CheckBox(box, CheckTrigger::Enter) == CheckResult::Refused)
        return CheckResult::Refused;
    // Example: suppose an Enter in box 3 also reads box 4, box 4 was never tested and it holds
    // out-of-range text. The Enter is refused even though box 3 passed. A box already tested is
    // not tested again.
    for (const int other : BoxesReadWithEnter(box)) {
        if (other != box && context_.editing.isUnchecked(Ref(other)) &&
            CheckBox(other, CheckTrigger::Enter) == CheckResult::Refused)
            return CheckResult::Refused;
    }
    return CheckResult::Passed;
}

void ScreenController::StoreOrSend(int box)
{
    // While connected, the whole screen is sent; offline, only this box's text is stored under its
    // setting key.
    if (context_.link().CommPortOpen)
        SendScreenData(context_.transfer);
    else
        StoreTextBoxValue(context_.transfer, SettingKey(box), view_.BoxText(box));
    // The user may stay in the box: a later refused entry there brings back what the
    // model (and the regulator) hold now, not what the box showed when it got the focus.
    if (const auto setting = SettingOfBox(screen_, box)) {
        // Example: a setting held as 12.5 with scale 10 saves 1.25 as the box's restore value. A
        // setting the model lacks leaves the value that focus-in saved.
        if (const std::optional<double> held = context_.link().UnitSettings.item(setting->group, setting->item))
            context_.editing.saveValue(box, *held / setting->scale);
    }
}

int ScreenController::SettingKey(int box) const
{
    return tarn::screens::SettingKey(screen_, box);
}

void ScreenController::StartAlarmTimerIfConnected()
{
    // The flag stops a second start, and offline the timer is not started at all.
    if (!context_.editing.AlarmTimerRunning && context_.link().CommPortOpen) {
        view_.SetAlarmTimerOn(true);
        context_.editing.AlarmTimerRunning = true;
    }
}

void ScreenController::ShowBoxValue(int box, double value, const QString& format)
{
    view_.SetBoxText(box, tarn::link::FormatNumber(value, format, Separator()));
}

void ScreenController::ShowSetting(int box)
{
    const BoxRule* rule = RuleFor(box);
    if (!rule || !rule->setting)
        return;
    const BoxSetting& setting = *rule->setting;
    // A setting missing from the model shows as 0.
    ShowBoxValue(box, context_.link().UnitSettings.item(setting.group, setting.item).value_or(0) / setting.scale,
                 rule->displayFormat);
}

void ScreenController::ShowSettings()
{
    for (const BoxRule& rule : rules_)
        ShowSetting(rule.index);
}

bool ScreenController::PollAnswered()
{
    context_.transfer.meteringControl.PollAlarmStatus();
    // The answer is read from the link's EditsEnabled flag right after the poll.
    return context_.link().EditsEnabled;
}

bool ScreenController::IsCurrentScreen() const
{
    // This is a containment test, not equality: the current screen's name only has to include this
    // form's name.
    return context_.transfer.navigation.CurrentScreenName().contains(formName_);
}

} // namespace tarn::screens
