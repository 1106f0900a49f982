// The editing rules every screen shares: key filter, focus-in format and range check,
// with the pending-failure state between boxes.
#include "configurator/screens/editing_rules.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/screens/support/recording_view.h"

#include <gtest/gtest.h>

using namespace tarn::screens;
using tarn::screens::test::RecordingView;
using tarn::ui::Answer;
using tarn::ui::ScriptedAnswerer;

namespace {

// The message for the 1 to 150 range used by most RangeCheck tests.
const QString OneRange150 = QStringLiteral("The input value is out of the range\r\n"
                                           "          Max Value: 150\r\n"
                                           "           Min Value: 1");

// An admitted key comes back unchanged and a refused key is set to 0. Digits, minus and Backspace
// are always admitted, a separator only when it matches the locale's, and Enter, plus, slash,
// letters and space are refused.
TEST(FilterNumericKey, AdmitsOnlyNumberKeysAndTheLocaleSeparator)
{
    struct Case {
        int key;
        QChar separator;
        bool admitted;
    };
    const Case cases[] = {
        {'5', u'.', true},  {'0', u',', true},  {'-', u'.', true},  {KeyBackspace, u'.', true},
        {'.', u'.', true},  {'.', u',', false}, {',', u',', true},  {',', u'.', false},
        {KeyEnter, u'.', false}, {'/', u'.', false}, {'a', u'.', false}, {'+', u'.', false}, {' ', u',', false},
    };
    for (const Case& c : cases) {
        int key = c.key;
        EXPECT_EQ(FilterNumericKey(key, c.separator), c.admitted) << c.key << " with " << c.separator.toLatin1();
        // The key is taken by reference: it is cleared to 0 when refused and left as it was when
        // admitted.
        EXPECT_EQ(key, c.admitted ? c.key : 0) << c.key;
    }
}

class RangeCheck : public ::testing::Test {
protected:
    RecordingView view{{0, 1, 3}};
    EditingState editing;
    // The second member is empty, so only the 1 to 150 range applies.
    const BoxRanges oneTo150{{1, 150}, {}};
    // The second member is the box index that CheckTextBoxRange and the view's texts use.
    const BoxRef box0{0, 0};
    const BoxRef box1{0, 1};

    // Saves the fallback value before writing the text, so a refusal has something to restore; it
    // always checks with the "##0.00" pattern and a point, and it defaults to a focus-out check.
    CheckResult check(const BoxRef& box, const QString& text, double saved, const BoxRanges& ranges,
                      CheckTrigger trigger = CheckTrigger::FocusOut)
    {
        // This has to come before the check: a refused box is rewritten with the value saved here.
        editing.saveValue(box.box, saved);
        view.texts[box.box] = text;
        return CheckTextBoxRange(view, box, editing, ranges, QStringLiteral("##0.00"), u'.', trigger);
    }
};

// A passing value is rounded to the pattern's two decimals and shown without trailing zeros:
// 12.346 becomes 12.35, 1.50 becomes 1.5, and 149.999 rounds up to 150.
TEST_F(RangeCheck, ValuesInsideTheRangePassRoundedToTheFormat)
{
    const std::pair<const char*, const char*> cases[] = {
        {"150", "150"}, {"1", "1"}, {"12.346", "12.35"}, {"1.50", "1.5"}, {"149.999", "150"},
    };
    for (const auto& [typed, shown] : cases) {
        ScriptedAnswerer boxes;
        EXPECT_EQ(check(box0, QString::fromLatin1(typed), 20, oneTo150), CheckResult::Passed) << typed;
        EXPECT_EQ(view.texts[0], QString::fromLatin1(shown)) << typed;
        EXPECT_FALSE(editing.FailedBoxPending);
        EXPECT_EQ(editing.FailedBox, NullObject);
    }
}

// Each refusal writes back the saved 20, moves the focus to box 0 once, and leaves box 0 as the
// pending failure.
TEST_F(RangeCheck, RefusedTextBringsTheSavedValueBack)
{
    // Out of range, and text that is no number at all: a lone sign, a trailing sign,
    // two points.
    for (const char* typed : {"150.01", "0.5", "-", "5-", "1.2.3", "--1"}) {
        ScriptedAnswerer boxes;
        boxes.expect(OneRange150, InputErrorTitle, Answer::Ok);
        view.focusMoves.clear();
        EXPECT_EQ(check(box0, QString::fromLatin1(typed), 20, oneTo150), CheckResult::Refused) << typed;
        EXPECT_EQ(view.texts[0], QStringLiteral("20")) << typed;
        EXPECT_EQ(view.focusMoves, QList<int>{0}) << typed;
        EXPECT_TRUE(editing.FailedBoxPending);
        EXPECT_EQ(editing.FailedBox, box0);
        // This resets the pending state so the next text is checked afresh instead of skipped.
        editing.clearFailedBox();
    }
}

// With an empty box the saved value is what gets checked: 42.5 passes and is written into the box.
TEST_F(RangeCheck, AnEmptyBoxIsTestedWithItsSavedValue)
{
    {
        ScriptedAnswerer boxes;
        EXPECT_EQ(check(box0, QString(), 42.5, oneTo150), CheckResult::Passed);
        EXPECT_EQ(view.texts[0], QStringLiteral("42.5"));
    }
    // A saved 0 outside the range: the message, the 0 stays and the focus is not
    // pulled back, but the box stays the one that failed.
    ScriptedAnswerer boxes;
    boxes.expect(OneRange150, InputErrorTitle, Answer::Ok);
    view.focusMoves.clear();
    // The saved 0 lies below 1, so it is refused even though nothing was typed.
    EXPECT_EQ(check(box0, QString(), 0, oneTo150), CheckResult::Refused);
    EXPECT_EQ(view.texts[0], QStringLiteral("0"));
    EXPECT_TRUE(view.focusMoves.isEmpty());
    EXPECT_EQ(editing.FailedBox, box0);
}

// A value passes when it falls in either range, and both ends count as inside: -0.6 and 1 pass,
// while 0.5, -0.5 and 1.1 are refused with the two-range message.
TEST_F(RangeCheck, TwoRangesAndDegenerateRanges)
{
    const BoxRanges pf{{-1, -0.6}, ValueRange{0.6, 1}};
    for (const char* typed : {"0.95", "-0.8", "1", "-0.6"}) {
        ScriptedAnswerer boxes;
        EXPECT_EQ(check(box0, QString::fromLatin1(typed), 1, pf), CheckResult::Passed) << typed;
    }
    for (const char* typed : {"0.5", "-0.5", "1.1"}) {
        ScriptedAnswerer boxes;
        boxes.expect(QStringLiteral("The input value is out of the range\r\n"
                                    "The setting range should be either between -1 and -0.6\r\n"
                                    "or between 0.6 and 1\r\n"),
                     InputErrorTitle, Answer::Ok);
        EXPECT_EQ(check(box0, QString::fromLatin1(typed), 0.9, pf), CheckResult::Refused) << typed;
        EXPECT_EQ(view.texts[0], QStringLiteral("0.9"));
        editing.clearFailedBox();
    }
    // A single-point range refuses silently.
    for (const BoxRanges& ranges : {BoxRanges{{5, 5}, {}}, BoxRanges{{-1, -0.6}, ValueRange{1, 1}}}) {
        ScriptedAnswerer boxes; // no box expected
        EXPECT_EQ(check(box0, QStringLiteral("7"), 3, ranges), CheckResult::Refused);
        EXPECT_EQ(view.texts[0], QStringLiteral("3"));
        editing.clearFailedBox();
    }
}

// Once a box fails, focus-out checks and focus-in formatting are skipped in every other box, but
// Enter still checks it; a pass on Enter clears the pending failure.
TEST_F(RangeCheck, APendingFailureStopsOtherBoxesUntilEnter)
{
    ScriptedAnswerer boxes;
    boxes.expect(OneRange150, InputErrorTitle, Answer::Ok);
    ASSERT_EQ(check(box0, QStringLiteral("999"), 0, oneTo150), CheckResult::Refused);

    // Leaving another box while box 0 waits: neither checked nor reformatted.
    EXPECT_EQ(check(box1, QStringLiteral("999"), 5, oneTo150), CheckResult::Skipped);
    EXPECT_EQ(view.texts[1], QStringLiteral("999"));
    view.texts[1] = QStringLiteral("7");
    // Focus-in is skipped as well, so the saved 6 is not written over the 7.
    SelectTextBoxText(view, box1, editing, 6, QStringLiteral("##0.00"), u'.');
    EXPECT_EQ(view.texts[1], QStringLiteral("7"));

    // Enter in that box checks it all the same, and its pass clears the wait.
    boxes.expect(OneRange150, InputErrorTitle, Answer::Ok);
    // Enter checks the box despite the wait; on refusal the saved 5 comes back and the pending
    // failure moves to box 1.
    EXPECT_EQ(check(box1, QStringLiteral("999"), 5, oneTo150, CheckTrigger::Enter), CheckResult::Refused);
    EXPECT_EQ(view.texts[1], QStringLiteral("5"));
    EXPECT_EQ(editing.FailedBox, box1);
    EXPECT_EQ(check(box1, QStringLiteral("8"), 5, oneTo150, CheckTrigger::Enter), CheckResult::Passed);
    EXPECT_FALSE(editing.FailedBoxPending);
}

// Focus-in writes the saved value in the given pattern with the given separator, selects it all
// and sets the maximum length; with an empty pattern the value is written as a plain number.
TEST_F(RangeCheck, FocusInWritesTheSavedValueInTheFormatAndSelectsIt)
{
    editing.saveValue(3, 1);
    SelectTextBoxText(view, {0, 3}, editing, 6, QStringLiteral("##0.00"), u',');
    EXPECT_EQ(view.texts[3], QStringLiteral("1,00"));
    EXPECT_TRUE(view.selectedAll.contains(3));
    EXPECT_EQ(view.maxLengths[3], 6);
    editing.saveValue(3, 2.4);
    SelectTextBoxText(view, {0, 3}, editing, 4, QString(), u'.');
    EXPECT_EQ(view.texts[3], QStringLiteral("2.4"));
}

} // namespace
