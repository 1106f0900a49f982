// The PID window's gains reaching the real Control Gain screen and the simulated
// regulator.
#include "configurator/screens/editing_rules.h"
#include "configurator/screens/pid/control_gain_pid_host.h"
#include "configurator/screens/pid/pid_form_controller.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/screens/pid/fake_pid_form.h"
#include "tests/configurator/screens/support/screens_fixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace tarn::screens::pid {
namespace {

using tarn::ui::Answer;
using tarn::ui::ScriptedAnswerer;

// Runs the PID controller against the real Control Gain screen: host_ is built from the base
// fixture's transfer and controlGain, and pid_ from state, the fake view and host_, so pidView_
// and host_ must stay declared before pid_.
class PidOnControlGain : public tarn::screens::test::ScreensTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        // The root is set before the base SetUp and cleared only after its TearDown, so the whole
        // base fixture runs with the temporary folder.
        qputenv("TARN_ROOT", root_.path().toLocal8Bit());
        ScreensTest::SetUp();
    }
    void TearDown() override
    {
        ScreensTest::TearDown();
        qunsetenv("TARN_ROOT");
    }

    QTemporaryDir root_;
    FakePidView pidView_;
    ControlGainPidHost host_{transfer, controlGain};
    PidFormController pid_{state, pidView_, host_};
};

TEST_F(PidOnControlGain, RangesAreTheScreensOwn)
{
    struct Case {
        int box;
        const char* text;
        bool passes;
    };
    // Box 1 takes 0 to 1000 and still passes 1000.004 but not 1000.01; box 2 ends at 2000, box 3
    // at 1000, and box 4 runs from 0.5 to 4.5; text that is no number fails.
    const Case cases[] = {
        {1, "0", true},     {1, "1000", true},  {1, "1000.004", true}, {1, "1000.01", false}, {1, "-1", false},
        {2, "2000", true},  {2, "2001", false}, {3, "1000", true},     {3, "1200", false},    {4, "0.5", true},
        {4, "4.5", true},   {4, "4.6", false},  {4, "0.4", false},     {1, "abc", false},
    };
    for (const Case& c : cases) {
        const std::optional<QString> error = BoxRangeError(controlGain, state, c.box, QString::fromLatin1(c.text));
        EXPECT_EQ(!error.has_value(), c.passes) << c.box << " " << c.text;
    }
    // The refusal quotes box 4's own range with a point separator.
    EXPECT_EQ(BoxRangeError(controlGain, state, 4, QStringLiteral("5")),
              RangeErrorText(BoxRanges{{0.5, 4.5}, {}}, u'.'));
}

TEST_F(PidOnControlGain, UpdateSendsTheGainsToTheRegulator)
{
    start();
    show(controlGain);
    {
        ScriptedAnswerer boxes;
        // Typing 21 in box 0 stores 2100 in register value 10, which is asserted before the PID
        // window reads the screen.
        enter(controlGain, 0, QStringLiteral("21"));
    }
    ASSERT_EQ(state.UnitSettings.RegValues[10], 2100);
    controlGain.RefreshTextBoxes();

    pid_.Load();
    // Load takes KP from the screen's box 1.
    EXPECT_EQ(pidView_.gains[0], gainView.texts[1]);
    pidView_.gains = {QStringLiteral("188"), QStringLiteral("167"), QStringLiteral("59"), QStringLiteral("1")};

    const qsizetype before = heardLines().size();
    ScriptedAnswerer boxes;
    boxes.expect(PidUpdateQuestion, PidUpdateTitle, Answer::No);
    boxes.expect(PidSendQuestion, PidProgramTitle, Answer::Yes);
    ASSERT_TRUE(pid_.UpdateSettingScreen());
    const QStringList heard = heardLines().mid(before);
    // Each gain goes out times 100 to the register one above its value index: KP 188 becomes reg
    // 4=18800 and is kept in RegValues[3].
    for (const char* line : {"Edit reg 4=18800", "Edit reg 5=16700", "Edit reg 6=5900"})
        EXPECT_TRUE(heard.contains(QString::fromLatin1(line))) << line << "\n" << heard.join(u'\n').toStdString();
    EXPECT_EQ(state.UnitSettings.RegValues[3], 18800);
    EXPECT_EQ(state.UnitSettings.RegValues[4], 16700);
}

TEST_F(PidOnControlGain, RefusedGainReachesNeitherScreenNorRegulator)
{
    start();
    show(controlGain);
    pid_.Load();
    const QString shownKi = gainView.texts[2];
    // Only Ki, 2500, is past box 2's 0 to 2000; the valid KP 188 must not land either, so every
    // gain is checked before any box is written.
    pidView_.gains = {QStringLiteral("188"), QStringLiteral("2500"), QStringLiteral("59"), QStringLiteral("1")};
    const qsizetype before = heardLines().size();
    ScriptedAnswerer boxes;
    boxes.expect(RangeErrorText(BoxRanges{{0, 2000}, {}}, u'.'), InputErrorTitle);
    EXPECT_FALSE(pid_.UpdateSettingScreen());
    EXPECT_EQ(gainView.texts[2], shownKi);
    EXPECT_NE(gainView.texts[1], QStringLiteral("188"));
    // No new line was heard, so nothing reached the regulator.
    EXPECT_EQ(heardLines().size(), before);
}

} // namespace
} // namespace tarn::screens::pid
