// The Control Gain screen against the simulated regulator.
#include "configurator/link/common/number_routines.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/screens/support/screens_fixture.h"

#include <gtest/gtest.h>

using namespace tarn::screens;
using tarn::screens::test::ScreensTest;
using tarn::ui::Answer;
using tarn::ui::ScriptedAnswerer;

namespace {

// Builds the expected text of the Input Error box for one range; the CR-LF breaks and the runs of
// leading spaces are part of that text, so a change to the screen's message layout has to be made
// here as well.
QString RangeText(const char* max, const char* min)
{
    return QStringLiteral("The input value is out of the range\r\n          Max Value: ") + QString::fromLatin1(max) +
           QStringLiteral("\r\n           Min Value: ") + QString::fromLatin1(min);
}

// Each test starts with the Control Gain screen shown and its boxes refreshed from the model, so
// gainView.texts hold the model's current gains before anything is typed.
class ControlGainTest : public ScreensTest {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        show(controlGain);
        controlGain.RefreshTextBoxes();
    }
    // True only when boxes 1, 2 and 3 are all enabled; a single disabled box makes it false.
    bool avrGainsEnabled() const
    {
        return gainView.IsBoxEnabled(1) && gainView.IsBoxEnabled(2) && gainView.IsBoxEnabled(3);
    }
};

// Each case types into box 0 and checks the shown text, the stored register (the shown value times
// 100), and whether the AVR gain boxes and the PID button follow the user-gains setting: only 21
// turns them on.
TEST_F(ControlGainTest, StabilityRangesBetweenTheFactorySetsAndUserGainsBecomeSeven)
{
    struct Case {
        const char* typed;
        const char* shown;
        qint32 stored;
        bool userGains;
    };
    const Case cases[] = {
        {"10", "7", 700, false}, {"8", "7", 700, false}, {"20", "7", 700, false},
        {"21", "21", 2100, true}, {"3", "3", 300, false}, {"7", "7", 700, false},
    };
    for (const Case& c : cases) {
        // A fresh answerer with no expected box for each case: none of these inputs raises a
        // message.
        ScriptedAnswerer boxes;
        enter(controlGain, 0, QString::fromLatin1(c.typed));
        EXPECT_EQ(gainView.texts[0], QString::fromLatin1(c.shown)) << c.typed;
        // RegValues is zero-based, so index 10 is the register the link calls reg 11; typed 10 is
        // shown as 7 and stored as 7 × 100 = 700.
        EXPECT_EQ(state.UnitSettings.RegValues[10], c.stored) << c.typed;
        EXPECT_EQ(avrGainsEnabled(), c.userGains) << c.typed;
        EXPECT_EQ(controlGain.PidButtonEnabled(), c.userGains) << c.typed;
    }
}

// With a connection open, Enter sends the edited register at once and also updates the model and
// the box.
TEST_F(ControlGainTest, ConnectedEnterSendsTheGain)
{
    start();
    ScriptedAnswerer boxes;
    enter(controlGain, 0, QStringLiteral("10"));
    const QStringList heard = heardLines();
    ASSERT_FALSE(heard.isEmpty());
    // The first line heard must be the write of reg 11, the one-based number of RegValues[10],
    // carrying the same 700 that the model holds.
    EXPECT_EQ(heard.front(), QStringLiteral("Edit reg 11=700"));
    EXPECT_EQ(sim->item(QStringLiteral("reg"), 11), 700);
    EXPECT_EQ(state.UnitSettings.RegValues[10], 700);
    EXPECT_EQ(gainView.texts[0], QStringLiteral("7"));

    // Counting the lines first lets the next check look only at what the second Enter sent.
    const qsizetype before = heardLines().size();
    // Box 5 keeps one decimal: 123.4 × 100 = 12340 goes to RegValues[9], which is sent as reg 10.
    enter(controlGain, 5, QStringLiteral("123.4"));
    EXPECT_EQ(heardLines().mid(before).value(0), QStringLiteral("Edit reg 10=12340"));
    EXPECT_EQ(state.UnitSettings.RegValues[9], 12340);
    EXPECT_EQ(gainView.texts[5], QStringLiteral("123.4"));
}

// Every case is refused with its own limits, restores the box's old value and leaves the registers
// alone; while connected, nothing is sent at all.
TEST_F(ControlGainTest, OutOfRangeGainsAreRefusedWithTheirLimits)
{
    struct Case {
        int box;
        const char* typed;
        const char* max;
        const char* min;
    };
    const Case cases[] = {
        {0, "22", "21", "1"}, {0, "0", "21", "1"},     {4, "4.6", "4.5", "0.5"}, {4, "0.4", "4.5", "0.5"},
        {2, "2000.01", "2000", "0"}, {12, "-1", "100", "0"}, {5, "-", "1000", "0"},
    };
    // Connected on purpose, so the final check shows that a refused value never reaches the link.
    start();
    for (const Case& c : cases) {
        ScriptedAnswerer boxes;
        boxes.expect(RangeText(c.max, c.min), QStringLiteral("Input Error"), Answer::Ok);
        // A copy of the whole register array, compared after the refusal to prove nothing was
        // stored.
        const auto reg = state.UnitSettings.RegValues;
        // Refreshing before each case makes the box show the model value, which is the value a
        // refusal should bring back.
        controlGain.RefreshTextBoxes();
        // Compared as numbers, not as text, so a change in the box's format does not count as a
        // change of value.
        const double old = tarn::link::ConvertToNumber(gainView.texts[c.box], u'.');
        enter(controlGain, c.box, QString::fromLatin1(c.typed));
        EXPECT_EQ(tarn::link::ConvertToNumber(gainView.texts[c.box], u'.'), old) << c.typed;
        EXPECT_EQ(state.UnitSettings.RegValues, reg) << c.typed;
        // Without this the pending failure from this case would make the next case's box be
        // skipped instead of checked.
        editing.clearFailedBox();
    }
    // No line was heard, even though the link was open for all seven refusals.
    EXPECT_TRUE(heardLines().isEmpty());
}

TEST_F(ControlGainTest, AGainLeftUncheckedIsCheckedBeforeTheGainsAreStored)
{
    ScriptedAnswerer boxes;
    // 2100 puts KP at 21, the user-gains setting, so the AVR gain boxes take part in storing.
    state.UnitSettings.RegValues[10] = 2100;
    controlGain.RefreshTextBoxes();
    const auto reg = state.UnitSettings.RegValues;

    // The loop gain box held 0 and fails: the focus stays where the user moves it.
    gainView.texts[4] = QStringLiteral("0");
    // Focus-in with 0 in the box makes 0 the value a refusal falls back to.
    controlGain.FocusIn(4);
    gainView.texts[4] = QStringLiteral("9");
    boxes.expect(RangeText("4.5", "0.5"), QStringLiteral("Input Error"), Answer::Ok);
    // 9 is above the loop gain's 4.5, so this leave is refused and box 4 becomes the pending
    // failure.
    controlGain.FocusOut(4);

    // KI is left while the loop gain waits: not tested then.
    controlGain.FocusIn(2);
    gainView.texts[2] = QStringLiteral("9999");
    // A failure is pending in box 4, so leaving KI skips its check and the out-of-range 9999 stays
    // in the box.
    controlGain.FocusOut(2);
    EXPECT_EQ(gainView.texts[2], QStringLiteral("9999"));

    // Enter in KD stores the three AVR gains together, so KI is checked first.
    boxes.expect(RangeText("2000", "0"), QStringLiteral("Input Error"), Answer::Ok);
    // Enter in KD stores KI, KD and the loop gain together, so KI is checked first; its 9999 is
    // refused with KI's 0 to 2000 limits and nothing is stored.
    enter(controlGain, 3, QStringLiteral("5"));
    EXPECT_EQ(state.UnitSettings.RegValues, reg);
    // The refusal replaced the unchecked 9999 with the saved value.
    EXPECT_NE(gainView.texts[2], QStringLiteral("9999"));
}

// Activation polls STATUS first and then reads the gain items in a fixed order; afterwards the
// boxes, the user-gains state, editing and the alarm timer reflect what was read.
TEST_F(ControlGainTest, ActivationReadsTheGainsAfterThePoll)
{
    start();
    ScriptedAnswerer boxes;
    // The simulator holds 2100 in reg 11, so the read brings KP 21 and should enable the AVR
    // boxes.
    ASSERT_TRUE(sim->setItem(QStringLiteral("reg"), 11, 2100));
    controlGain.Activate();
    // The order is part of the contract: STATUS, reg 11, regs 4 to 10, vpf 6 to 9, then lim 5 and
    // 6.
    const QStringList expected{"STATUS",       "Read reg 11=", "Read reg 4=",  "Read reg 5=", "Read reg 6=",
                               "Read reg 7=",  "Read reg 8=",  "Read reg 9=",  "Read reg 10=", "Read vpf 6=",
                               "Read vpf 7=",  "Read vpf 8=",  "Read vpf 9=",  "Read lim 5=", "Read lim 6="};
    EXPECT_EQ(heardLines(), expected);
    EXPECT_EQ(gainView.texts[0], QStringLiteral("21"));
    EXPECT_TRUE(avrGainsEnabled());
    EXPECT_TRUE(controlGain.PidButtonEnabled());
    EXPECT_TRUE(state.EditsEnabled);
    EXPECT_TRUE(gainView.alarmTimerOn);
}

// Each box divides its register by 100 and shows its own decimals: 100000 shows as 1000.0 in box
// 5, 500 as 5 in box 0, and 12345 as 123.45 in box 1.
TEST_F(ControlGainTest, BoxesShowTheirDecimalsAndTheTdHelp)
{
    state.UnitSettings.RegValues[9] = 100000;
    state.UnitSettings.RegValues[10] = 500;
    state.UnitSettings.RegValues[3] = 12345;
    controlGain.RefreshTextBoxes();
    EXPECT_EQ(gainView.texts[5], QStringLiteral("1000.0"));
    EXPECT_EQ(gainView.texts[0], QStringLiteral("5"));
    EXPECT_EQ(gainView.texts[1], QStringLiteral("123.45"));
    ScriptedAnswerer boxes;
    // The two help boxes are expected in this order: TD for box 12 first, then Kg for box 4.
    boxes.expect(QStringLiteral("AVR Gain TD setting from 0 to 100.00 in 0.01 steps"), QStringLiteral("TarnQ750"),
                 Answer::Ok);
    boxes.expect(QStringLiteral("AVR Gain Kg setting from 0.50 to 4.50 in 0.01 steps"), QStringLiteral("TarnQ750"),
                 Answer::Ok);
    controlGain.DoubleClick(12);
    controlGain.DoubleClick(4);
}

// A key press or a mouse click in any box reruns the PID button rule on the KP text and reports
// the result through onPidButton.
TEST_F(ControlGainTest, AnyKeyAndAnyClickApplyThePidButtonRule)
{
    QList<bool> told;
    // Collects every decision the screen reports, in order.
    controlGain.onPidButton = [&told](bool enabled) { told.append(enabled); };
    gainView.texts[0] = QStringLiteral("21");
    ScriptedAnswerer boxes;
    // KP reads 21 at this key press, so the rule reports true.
    controlGain.KeyPress(3, '5');
    gainView.texts[0] = QStringLiteral("4");
    // KP now reads 4, so the click reports false even though it lands on a different box.
    controlGain.MouseDown(7);
    EXPECT_EQ(told, (QList<bool>{true, false}));
}

} // namespace
