// The editing rules every settings screen shares: the key filter, the selection and
// format of a box that gets the focus, and the range check of a box that is left or
// entered.
#pragma once

#include "configurator/screens/box_rule.h"
#include "configurator/screens/editing_state.h"
#include "configurator/screens/screen_view.h"

#include <QChar>
#include <QString>

namespace tarn::screens {

inline constexpr int KeyBackspace = 8;
inline constexpr int KeyEnter = 13;

inline const QString InputErrorTitle = QStringLiteral("Input Error");
inline const QString RangeHelpTitle = QStringLiteral("TarnQ750");

// Admits digits, "-", backspace and the locale's decimal separator; any other key code
// becomes 0 with a beep. True when the key was admitted.
bool FilterNumericKey(int& keyCode, QChar decimalSeparator);

// The box's saved value written in `format` (plain when empty), all of it selected, and
// its length limit set; nothing while another box waits to pass its check.
void SelectTextBoxText(BoxArrayView& view, const BoxRef& box, const EditingState& editing, int maxLength,
                       const QString& format, QChar decimalSeparator);

enum class CheckResult {
    Skipped,  // another box waits to pass its check; this one was not looked at
    Passed,   // the text is a number inside the range (rounded to the format)
    Refused,  // the saved value is back in the box
};

enum class CheckTrigger {
    FocusOut,
    // Enter checks its own box whatever box is waiting: what Enter stores or sends has
    // always passed this box's check.
    Enter,
};

// Fills an empty box with its saved value, rounds the text to `format` and tests it
// against the range(s). A text that is no number ("-", "5-", "1.2.3") is refused like a
// value out of range, so it can never be stored or sent.
CheckResult CheckTextBoxRange(BoxArrayView& view, const BoxRef& box, EditingState& editing, const BoxRanges& ranges,
                              const QString& format, QChar decimalSeparator, CheckTrigger trigger);

// "The input value is out of the range" and the limits, one-range or two-range form.
QString RangeErrorText(const BoxRanges& ranges, QChar decimalSeparator);

// Shows the range help of a box, if it has one.
void ShowRangeHelp(const QString& text);

} // namespace tarn::screens
