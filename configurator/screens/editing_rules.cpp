/*
 * Holds the editing rules every settings screen shares. FilterNumericKey vets each key,
 * SelectTextBoxText rewrites and selects a box that gets the focus, and CheckTextBoxRange parses,
 * rounds and range-tests a box on focus-out or Enter. The three share EditingState. A failed check
 * marks its box as pending, and while it is pending other boxes are neither reselected nor checked
 * on focus-out. Refuse puts the saved value back and leaves the box pending.
 */
#include "configurator/screens/editing_rules.h"

#include "configurator/link/transfer/setting_values.h"
#include "configurator/link/common/number_format.h"
#include "platform/ui/message_box.h"

#include <optional>

namespace tarn::screens {

namespace {

bool InRange(const ValueRange& range, double value)
{
    // Both ends are inclusive.
    return range.min <= value && value <= range.max;
}

bool IsValid(const BoxRanges& ranges, double value)
{
    // A value passes if it lies in the first range or in the optional second one.
    return InRange(ranges.first, value) || (ranges.second && InRange(*ranges.second, value));
}

// An empty or single-point range cannot be explained to the user: it is refused
// silently.
bool IsDegenerate(const BoxRanges& ranges)
{
    return ranges.first.min >= ranges.first.max || (ranges.second && ranges.second->min >= ranges.second->max);
}

void MarkFailed(EditingState& editing, const BoxRef& box)
{
    editing.FailedBoxPending = true;
    editing.FailedBox = box;
}

CheckResult Refuse(BoxArrayView& view, const BoxRef& box, EditingState& editing, const BoxRanges& ranges,
                   QChar decimalSeparator, CheckTrigger trigger)
{
    // The beep always sounds, but the message appears only for a range that can be stated.
    tarn::ui::Beep();
    if (!IsDegenerate(ranges))
        tarn::ui::MessageBox(RangeErrorText(ranges, decimalSeparator), InputErrorTitle, tarn::ui::Icon::Warning,
                             tarn::ui::Buttons::Ok);
    const double saved = editing.savedValue(box.box);
    view.SetBoxText(box.box, tarn::link::PlainNumber(saved, decimalSeparator));
    // A box that held 0 lets the focus go where the user moved it.
    const bool keepsFocus = saved != 0 || trigger == CheckTrigger::Enter;
    if (saved != 0)
        view.FocusBox(box.box);
    // The user is back in the box with the old value: what is typed next replaces it,
    // as after the click that gave the box the focus, instead of being added to it.
    if (keepsFocus)
        view.SelectAllText(box.box);
    // Pending from here, so other boxes' focus-outs are skipped until this box passes.
    MarkFailed(editing, box);
    return CheckResult::Refused;
}

} // namespace

bool FilterNumericKey(int& keyCode, QChar decimalSeparator)
{
    bool admitted = false;
    // A '.' or ',' passes only when it is the locale's separator, so with ',' as separator a '.'
    // becomes 0 with a beep.
    if (keyCode == KeyBackspace || keyCode == u'-' || (keyCode >= u'0' && keyCode <= u'9'))
        admitted = true;
    else if (keyCode == u'.' || keyCode == u',')
        admitted = keyCode == decimalSeparator.unicode();
    if (!admitted) {
        keyCode = 0;
        tarn::ui::Beep();
    }
    return admitted;
}

void SelectTextBoxText(BoxArrayView& view, const BoxRef& box, const EditingState& editing, int maxLength,
                       const QString& format, QChar decimalSeparator)
{
    // While another box's failed check is unresolved, this box keeps its text as it is.
    if (editing.pendingOnOther(box))
        return;
    const double saved = editing.savedValue(box.box);
    view.SetBoxText(box.box,
                    format.isEmpty() ? tarn::link::PlainNumber(saved, decimalSeparator) : tarn::link::FormatNumber(saved, format, decimalSeparator));
    view.SelectAllText(box.box);
    if (maxLength > 0)
        view.SetMaxLength(box.box, maxLength);
}

CheckResult CheckTextBoxRange(BoxArrayView& view, const BoxRef& box, EditingState& editing, const BoxRanges& ranges,
                              const QString& format, QChar decimalSeparator, CheckTrigger trigger)
{
    // Recorded as unchecked so nothing stores or sends this text until a later check. Enter never
    // takes this path.
    if (trigger == CheckTrigger::FocusOut && editing.pendingOnOther(box)) {
        editing.markUnchecked(box);
        return CheckResult::Skipped;
    }
    // Whatever the outcome, the box leaves the unchecked list because it is being tested now.
    editing.markChecked(box);

    QString text = view.BoxText(box.box);
    if (text.isEmpty()) {
        // An emptied box counts as its saved value, so clearing a box and leaving it keeps the old
        // value.
        text = tarn::link::PlainNumber(editing.savedValue(box.box), decimalSeparator);
        view.SetBoxText(box.box, text);
    }
    const std::optional<double> typed = tarn::link::LocaleNumber(text, decimalSeparator);
    if (!typed)
        return Refuse(view, box, editing, ranges, decimalSeparator, trigger);

    // The box stays marked as failing unless the rounded value passes below.
    MarkFailed(editing, box);
    const QString formatted = tarn::link::FormatNumber(*typed, format, decimalSeparator);
    // The rounded value, not the typed one, is written back and tested, so 1.234 typed into a
    // "###0.00" box is checked as 1.23.
    const double rounded = tarn::link::LocaleNumber(formatted, decimalSeparator).value_or(0.0);
    view.SetBoxText(box.box, tarn::link::PlainNumber(rounded, decimalSeparator));

    if (IsValid(ranges, rounded)) {
        editing.clearFailedBox();
        return CheckResult::Passed;
    }
    return Refuse(view, box, editing, ranges, decimalSeparator, trigger);
}

QString RangeErrorText(const BoxRanges& ranges, QChar decimalSeparator)
{
    const auto plain = [decimalSeparator](double value) { return tarn::link::PlainNumber(value, decimalSeparator); };
    QString text = QStringLiteral("The input value is out of the range\r\n");
    // The one-range form lists the maximum before the minimum.
    if (!ranges.second) {
        text += QStringLiteral("          Max Value: ") + plain(ranges.first.max) + QStringLiteral("\r\n") +
                QStringLiteral("           Min Value: ") + plain(ranges.first.min);
        return text;
    }
    text += QStringLiteral("The setting range should be either between ") + plain(ranges.first.min) +
            QStringLiteral(" and ") + plain(ranges.first.max) + QStringLiteral("\r\nor between ") +
            plain(ranges.second->min) + QStringLiteral(" and ") + plain(ranges.second->max) + QStringLiteral("\r\n");
    return text;
}

void ShowRangeHelp(const QString& text)
{
    // A box with no help text gets no message box.
    if (text.isEmpty())
        return;
    tarn::ui::MessageBox(text, RangeHelpTitle, tarn::ui::Icon::Information, tarn::ui::Buttons::Ok);
}

} // namespace tarn::screens
