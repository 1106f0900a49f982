// The frame every settings screen follows: the handlers of its box array (focus in, key
// press, Enter, focus out, double click), the alarm timer tick and deactivation. A
// screen adds its box table, its activation, its refresh and the steps of its own.
#pragma once

#include "configurator/screens/box_rule.h"
#include "configurator/screens/editing_rules.h"
#include "configurator/screens/screen_context.h"
#include "configurator/screens/screen_view.h"

#include <QString>

#include <vector>

namespace tarn::screens {

class ScreenController {
public:
    // `boxes` is the screen's box table, which outlives every controller.
    ScreenController(ScreenContext& context, ScreenView& view, tarn::link::Screen screen, QString formName,
                     const std::vector<BoxRule>& boxes);
    virtual ~ScreenController() = default;
    ScreenController(const ScreenController&) = delete;
    ScreenController& operator=(const ScreenController&) = delete;

    tarn::link::Screen ThisScreen() const { return screen_; }
    int ScreenIndex() const { return tarn::link::ScreenNumber(screen_); }
    // The form's name ("ORVA00", ...), which the main window's current screen carries.
    const QString& FormName() const { return formName_; }
    ScreenView& View() { return view_; }
    const ScreenView& View() const { return view_; }
    const BoxRule* RuleFor(int box) const;

    // Box handlers, called by the form.
    void FocusIn(int box);
    // Any key typed into a box, as its character code (8 backspace, 13 Enter). True
    // when the form should let the box take the key.
    bool KeyPress(int box, int keyCode);
    void FocusOut(int box);
    void DoubleClick(int box);
    virtual void MouseDown(int box) { (void)box; }
    // The user clicked a button of an option pair, or a tab.
    virtual void OptionClicked(const QString& pair) { (void)pair; }
    virtual void TabClicked() {}

    // Entry points for the main window.
    virtual void Activate() = 0;
    virtual void Deactivate();
    virtual void Unload() {}
    virtual void RefreshTextBoxes() = 0;
    void AlarmTimerTick();
    // The two-second alarm poll stops (closing the connection; leaving the screen).
    void StopAlarmTimer();
    void SetAlarmLamp(const QColor& colour) { view_.SetAlarmLampColour(colour); }

protected:
    // The frame's Enter: filter, this box's check, the screen's adjustment, then the
    // store (offline) or send (connected), then the screen's step after it. Nothing is
    // stored or sent when the check refused the text.
    virtual void PressEnter(int box);
    virtual void AdjustEnteredValue(int box) { (void)box; }
    virtual void AfterEnter(int box, CheckResult result)
    {
        (void)box;
        (void)result;
    }
    virtual void AfterKey(int box) { (void)box; }
    // The boxes whose text the store or send of an Enter in `box` reads besides its own.
    virtual std::vector<int> BoxesReadWithEnter(int box) const
    {
        (void)box;
        return {};
    }
    // The key StoreTextBoxValue is given for the box.
    int SettingKey(int box) const;

    CheckResult CheckBox(int box, CheckTrigger trigger);
    // Enter's check: its own box, then any box the store or send reads whose text was
    // never range-tested. Refused when any of them is.
    CheckResult CheckForEnter(int box);
    void StoreOrSend(int box);
    void StartAlarmTimerIfConnected();
    BoxRef Ref(int box) const { return {ScreenIndex(), box}; }
    QChar Separator() const { return context_.link().DecimalSeparator; }
    void ShowBoxValue(int box, double value, const QString& format);
    // The box's setting from the model, divided by its scale, in its display format.
    void ShowSetting(int box);
    // Every box of the table that shows a setting.
    void ShowSettings();
    // The alarm poll, then whether the regulator answered it.
    bool PollAnswered();
    bool IsCurrentScreen() const;

    ScreenContext& context_;
    ScreenView& view_;

private:
    tarn::link::Screen screen_;
    QString formName_;
    const std::vector<BoxRule>& rules_;
};

// A settings screen declares its screen (ThisScreen), its form's name (Name) and how its
// box table is built (Rules); the table is built once and outlives every controller.
template <class Screen>
class SettingsScreenController : public ScreenController {
public:
    static const std::vector<BoxRule>& Boxes()
    {
        static const std::vector<BoxRule> boxes = Screen::Rules();
        return boxes;
    }

    // Public, as the screens take it over with a using-declaration.
    SettingsScreenController(ScreenContext& context, ScreenView& view)
        : ScreenController(context, view, Screen::ThisScreen, Screen::Name, Boxes())
    {
    }
};

} // namespace tarn::screens
