/*
 * Tests AnalysisController against the RegSim-backed MeteringRegsimTest fixture and a
 * RecordingAnalysisView. Each test checks the lines an action puts on the wire, what it leaves in
 * the unit settings and tab fields, and which boxes it raises. Set items are 1-based on the wire
 * but 0-based in SetValues, so item 2 lives at SetValues[1]. The AVR setpoint on the wire and in
 * item 2 is ten times the shown value, so 1200 is 120. Two plain tests build the link stack by
 * hand to check tab initialisation and power-factor clamping without a simulator.
 */
#include "configurator/metering/analysis_controller.h"
#include "configurator/link/common/number_routines.h"
#include "configurator/link/transfer/setting_reader.h"
#include "configurator/screens/editing_rules.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/metering/support/metering_fixture.h"

namespace tarn::metering::test {
namespace {

// onAnalysisScreen makes the recording window report Analysis as the current screen, both by name
// and by tag.
class AnalysisTest : public MeteringRegsimTest {
protected:
    void onAnalysisScreen()
    {
        window.currentScreenName = AnalysisScreenName;
        window.currentScreenTag = tarn::link::Screen::Analysis;
    }
    RecordingAnalysisView view;
    // Built from the fixture's context and editing state, so it shares link state and simulator
    // with the test body.
    AnalysisController analysis{context, editing, view};
};

TEST_F(AnalysisTest, ActivationReadsTheSetpointsAndSendsNothing)
{
    start();
    // Item 2 in the simulator becomes 1200; activation must read it back as the AVR nominal.
    ASSERT_TRUE(sim->setItem(QStringLiteral("set"), 2, 1200));
    onAnalysisScreen();
    metering.RequestedScreen = tarn::link::Screen::SystemConfig; // the loop ends at its first check
    const qsizetype before = heardLines().size();
    // The test pins the reading order: item 10 twice, then items 6, 14 and 2. All are reads and no
    // edit is sent.
    analysis.Activate();
    EXPECT_EQ(heardSince(before),
              (QStringList{"Read set 10=", "Read set 10=", "Read set 6=", "Read set 14=", "Read set 2="}));
    EXPECT_TRUE(metering.AnalysisActive);
    // Nominal keeps the raw 1200. Box 4 shows it in tenths, right-aligned, as " 120".
    EXPECT_EQ(analysis.fields().tabs[AvrTab].Nominal, 1200);
    // The Nominal step button, element 0, is lit after activation.
    EXPECT_TRUE((view.stepButtons[{AvrTab, 0}]));
    EXPECT_EQ(view.boxes[4], QStringLiteral(" 120"));
}

TEST_F(AnalysisTest, IncrementStepSendsTheEditLineAndKeepsTheValue)
{
    start();
    ASSERT_TRUE(sim->setItem(QStringLiteral("set"), 2, 1200));
    // Items 3 and 4 hold the tab's limits in shown units. Box 3 then shows the increment setpoint
    // 132.0.
    state.UnitSettings.SetValues[2] = 108;
    state.UnitSettings.SetValues[3] = 132;
    onAnalysisScreen();
    analysis.Activate();
    ASSERT_EQ(view.boxes[3], QStringLiteral("132.0"));

    const qsizetype before = heardLines().size();
    // Element 1 is the increment step. 132.0 * 10 goes out as EDIT SET 2=1320 and is stored at
    // SetValues[1].
    analysis.StepButtonClicked(AvrTab, 1, true);
    EXPECT_EQ(heardSince(before), QStringList{"EDIT SET 2=1320"});
    EXPECT_EQ(sim->item(QStringLiteral("set"), 2), 1320);
    EXPECT_EQ(state.UnitSettings.SetValues[1], 1320);
    EXPECT_EQ(analysis.fields().tabs[AvrTab].Setpoint, 132.0);
    EXPECT_TRUE(state.StepResponseRunning); // metering goes on after the send
}

TEST_F(AnalysisTest, RefusedSendIsReported)
{
    // The simulator rejects every line matching EDIT SET*, so the send gets an ERROR reply.
    startWithFault(QStringLiteral("mode=reject;match=EDIT SET*"));
    onAnalysisScreen();
    analysis.fields().tabs[VarTab].Setpoint = 12.5;
    // Item 10, at index 9, holds the VAR tab's setpoint. A rejected send must leave it untouched.
    const double before = state.UnitSettings.SetValues[9];
    tarn::ui::ScriptedAnswerer boxes;
    boxes.expect(QStringLiteral("Communications return: ERROR"), QStringLiteral("ERROR"));
    analysis.SendSetpoint(VarTab);
    EXPECT_EQ(state.UnitSettings.SetValues[9], before);
}

TEST_F(AnalysisTest, LeavingWithYesReturnsToNominal)
{
    start();
    ASSERT_TRUE(sim->setItem(QStringLiteral("set"), 2, 1200));
    onAnalysisScreen();
    metering.RequestedScreen = tarn::link::Screen::SystemConfig;
    analysis.Activate();
    // A setpoint of 126 against a nominal of 120 puts " 120" and " 126" into the question.
    // Answering Yes sends the nominal 1200 back.
    analysis.fields().tabs[AvrTab].Setpoint = 126;
    tabs.AnalysisTab = AvrTab;
    const qsizetype before = heardLines().size();
    {
        tarn::ui::ScriptedAnswerer boxes;
        boxes.expect(AnalysisController::ReturnToNominalText(AvrTab, QStringLiteral(" 120"), QStringLiteral(" 126")),
                     QStringLiteral("TarnQ750"), tarn::ui::Answer::Yes);
        analysis.ReturnToNominal(0);
    }
    // This line is written "Edit set", while step presses send "EDIT SET"; the tests pin both
    // forms.
    EXPECT_EQ(heardSince(before), QStringList{"Edit set 2=1200"});
    EXPECT_EQ(analysis.fields().tabs[AvrTab].Setpoint, 120);
}

TEST_F(AnalysisTest, AReturnToNominalThatIsNotTakenIsAskedAgain)
{
    // Lines matching Edit set 2=* get no reply at all, so the return times out.
    startWithFault(QStringLiteral("mode=silent;match=Edit set 2=*"));
    ASSERT_TRUE(sim->setItem(QStringLiteral("set"), 2, 1260));
    // Model and simulator both start off nominal at 1260, so a failed return can be seen in both.
    state.UnitSettings.SetValues[1] = 1260;
    analysis.fields().tabs[AvrTab].Nominal = 1200;
    analysis.fields().tabs[AvrTab].Setpoint = 126;
    tabs.AnalysisTab = AvrTab;
    const QString question =
        AnalysisController::ReturnToNominalText(AvrTab, QStringLiteral(" 120"), QStringLiteral(" 126"));
    {
        // The send is not answered: the user is told, and the regulator is still off nominal.
        struct Recorder : tarn::ui::BoxAnswerer {
            // Every box text is recorded and answered Yes. The test checks only that the question
            // came first and that a TIMEOUT report came somewhere.
            QStringList texts;
            tarn::ui::Answer answerMessage(const QString& text, const QString&, tarn::ui::Icon, tarn::ui::Buttons,
                                           tarn::ui::Answer) override
            {
                texts << text;
                return tarn::ui::Answer::Yes;
            }
        } recorder;
        // installAnswerer returns the answerer it replaced, which is put back right after the
        // call.
        tarn::ui::BoxAnswerer* previous = tarn::ui::installAnswerer(&recorder);
        metering.AnalysisActive = false; // as the main window leaves it before asking
        analysis.ReturnToNominal(0);
        tarn::ui::installAnswerer(previous);
        ASSERT_GE(recorder.texts.size(), 2);
        EXPECT_EQ(recorder.texts.at(0), question);
        EXPECT_TRUE(recorder.texts.contains(QStringLiteral("Communications return: TIMEOUT")))
            << recorder.texts.join(QStringLiteral(" | ")).toStdString();
    }
    // After the failed return, AnalysisActive is back to true and the setpoint and simulator are
    // still at 126 and 1260. This is what lets the question come again next time.
    EXPECT_TRUE(metering.AnalysisActive);
    EXPECT_EQ(analysis.fields().tabs[AvrTab].Setpoint, 126);
    EXPECT_EQ(sim->item(QStringLiteral("set"), 2), 1260);

    // The next time the question comes again, and now the nominal goes through.
    ASSERT_TRUE(sim->clearFaults());
    {
        tarn::ui::ScriptedAnswerer boxes;
        boxes.expect(question, QStringLiteral("TarnQ750"), tarn::ui::Answer::Yes);
        metering.AnalysisActive = false;
        analysis.ReturnToNominal(0);
    }
    // After a return that succeeds, AnalysisActive stays false.
    EXPECT_FALSE(metering.AnalysisActive);
    EXPECT_EQ(analysis.fields().tabs[AvrTab].Setpoint, 120);
    EXPECT_EQ(sim->item(QStringLiteral("set"), 2), 1200);
}

TEST_F(AnalysisTest, OutOfRangeEnterShowsInputErrorAndSendsNothing)
{
    start();
    state.UnitSettings.SetValues[1] = 1200;
    state.UnitSettings.SetValues[2] = 108;
    state.UnitSettings.SetValues[3] = 132;
    analysis.fields().tabs[AvrTab].Nominal = 1200;
    analysis.fields().tabs[AvrTab].MeterValue = 120;
    // InitializeTab and ProcessTab set up the AVR tab from a nominal of 1200 and limits of 108 to
    // 132 before the box is used.
    analysis.InitializeTab(AvrTab);
    analysis.ProcessTab(AvrTab);
    // The box is focused before the key press, as a user's click would do.
    analysis.BoxFocusIn(23);
    view.boxes[23] = QStringLiteral("140");
    const qsizetype before = heardLines().size();
    int key = tarn::screens::KeyEnter;
    {
        tarn::ui::ScriptedAnswerer boxes;
        boxes.expect(QStringLiteral("The input value is out of the range\r\n          Max Value: 132\r\n"
                                    "           Min Value: 108"),
                     QStringLiteral("Input Error"));
        analysis.BoxKeyPress(23, key);
    }
    // The key is zeroed, so the Enter goes no further. The box is refilled from the unchanged
    // MeterValue 120.
    EXPECT_EQ(key, 0);
    EXPECT_EQ(analysis.fields().tabs[AvrTab].MeterValue, 120);
    EXPECT_EQ(view.boxes[23], QStringLiteral("120"));

    view.boxes[23] = QStringLiteral("125");
    key = tarn::screens::KeyEnter;
    // 125 lies within 108 to 132, so MeterValue and the knob follow it. A meter edit sends
    // nothing, as the empty heardSince shows.
    analysis.BoxKeyPress(23, key);
    EXPECT_EQ(analysis.fields().tabs[AvrTab].MeterValue, 125);
    EXPECT_EQ(view.knobValues[AvrTab], 125);
    EXPECT_TRUE(heardSince(before).isEmpty());
}

// One row per model: the set items to write (1-based), then the expected increment and decrement
// setpoints and the maximum percent changes.
struct TabCase {
    const char* name;
    int tab;
    std::vector<std::pair<int, double>> set; // set item, value
    double increment;
    double decrement;
    qint16 maxIncrease;
    qint16 maxDecrease;
};

TEST(AnalysisTabs, InitialisationFromTheModel)
{
    // AVR: a nominal of 1200 is 120, so limits of 108 and 132 are 10% each way. Raising the max to
    // 150 makes the max increase (150 - 120) / 120 = 25%, while the increment setpoint stays 132.
    // A nominal of 0 zeroes every field.
    const std::vector<TabCase> cases{
        {"avr", AvrTab, {{2, 1200}, {3, 108}, {4, 132}}, 132, 108, 10, 10},
        {"avr wide band", AvrTab, {{2, 1200}, {3, 108}, {4, 150}}, 132, 108, 25, 10},
        {"avr nominal 0", AvrTab, {{2, 0}, {3, 108}, {4, 132}}, 0, 0, 0, 0},
        {"fcr nominal 0", FcrTab, {{6, 0}, {7, 0}, {8, 300}}, 0, 0, 0, 0},
        {"var 30", VarTab, {{10, 300}, {11, -1000}, {12, 1000}}, 50, -50, 0, 0},
        {"var 70", VarTab, {{10, 700}, {11, -1000}, {12, 1000}}, 70, -50, 0, 0},
    };
    // Each case builds its own full stack, so no model value carries from one case into the next.
    for (const TabCase& c : cases) {
        tarn::link::LinkState state;
        MeteringState metering;
        tarn::link::fakes::RecordingMainWindow window;
        tarn::link::PortHolder holder;
        tarn::link::RegulatorLink exchange{state, holder};
        // A connection control that does nothing and reports an empty access level, enough for a
        // stack with no port.
        struct Quiet : tarn::link::ConnectionControl {
            void CloseCommunications() override {}
            QString QueryAccessLevel() override { return {}; }
        } connection;
        tarn::link::test::RecordingWaitBox waitBox;
        tarn::link::test::FakeScreenBoxes screens;
        tarn::link::TransferContext link{state, holder, exchange, window, waitBox, connection};
        tarn::screens::ScreenTraffic transfer{link, screens};
        tarn::link::ConnectionState connectionState;
        tarn::screens::EditingState editing;
        tarn::screens::ScreenTabs tabs;
        RecordingAnalysisView view;
        AnalysisController analysis{MeteringContext{transfer, connectionState, metering, tabs}, editing, view};
        for (const auto& [item, value] : c.set)
            state.UnitSettings.SetValues[std::size_t(item - 1)] = value;
        const TabFacts& facts = FactsOf(c.tab);
        // The tab's own item, taken from FactsOf, supplies the nominal, rounded to int16.
        analysis.fields().tabs[std::size_t(c.tab)].Nominal = tarn::link::RoundToInt16(state.UnitSettings.SetValues[std::size_t(facts.item - 1)]);
        analysis.InitializeTab(c.tab);
        const TabFields& f = analysis.fields().tabs[std::size_t(c.tab)];
        EXPECT_DOUBLE_EQ(f.IncrementSetpoint, c.increment) << c.name;
        EXPECT_DOUBLE_EQ(f.DecrementSetpoint, c.decrement) << c.name;
        EXPECT_EQ(f.MaxIncreasePercent, c.maxIncrease) << c.name;
        EXPECT_EQ(f.MaxDecreasePercent, c.maxDecrease) << c.name;
        // Typing a percent or a setpoint with a nominal of 0 divides nothing.
        if (c.tab == AvrTab) {
            view.boxes[3] = QStringLiteral("126");
            // Typing 126 with a nominal of 0 must still give a percent of at least 0. EXPECT_GE
            // also fails on NaN, so a division by zero would show.
            analysis.ProcessPercentChange(3);
            EXPECT_GE(analysis.fields().tabs[AvrTab].IncreasePercent, 0) << c.name;
        }
    }
}

TEST(AnalysisTabs, PowerFactorRanges)
{
    // Value and expected result against the band -0.6 to 0.6. Magnitudes inside the band move out
    // to its edge with the same sign (0.3 to 0.6, -0.3 to -0.6), and 0 goes to 0.6. Values at or
    // beyond the edge (-0.9, 0.95, 1, -1) are kept.
    const std::vector<std::tuple<double, double>> cases{{0.3, 0.6}, {-0.3, -0.6}, {-0.9, -0.9}, {0.95, 0.95},
                                                        {1, 1},     {-1, -1},     {0, 0.6}};
    for (const auto& [value, expected] : cases)
        EXPECT_DOUBLE_EQ(AnalysisController::CheckPFRange(value, -0.6, 0.6), expected) << value;
}

} // namespace
} // namespace tarn::metering::test
