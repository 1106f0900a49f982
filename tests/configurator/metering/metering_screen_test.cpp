/*
 * Exercises MeteringScreenController: the operation buttons, setpoint entry with its range check
 * and key filter, activation reads, tab changes, and load and unload, plus the free rules for the
 * highlighted box and the range help text. Connected tests call start() and compare the lines
 * heard after a saved count. Tests that skip start() have no connection and check only the
 * UnitSettings model and the message boxes. SysValues and SetValues are zero-based, so sys item 5
 * sits at SysValues[4] and set item 2 at SetValues[1]. A ScriptedAnswerer fails any message box a
 * test did not expect.
 */
#include "configurator/metering/metering_screen_controller.h"
#include "configurator/link/connection/connection_state.h"
#include "configurator/screens/editing_rules.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/metering/support/metering_fixture.h"

#include <functional>
#include <vector>

namespace tarn::metering::test {
namespace {

using tarn::link::SettingGroup;

// Holds one controller wired to the fixture's context, its editing state and a recording view, so
// tests can drive it as the form would.
class MeteringScreenTest : public MeteringRegsimTest {
protected:
    // Types `text` into a setpoint box the way the form hands it over: focus, then Enter.
    void enter(int box, const QString& text)
    {
        screen.BoxFocusIn(box);
        // The controller takes the entered text from the view's box, so it has to be there before
        // Enter is pressed.
        view.boxes[box] = text;
        int key = tarn::screens::KeyEnter;
        // BoxKeyPress returns false for Enter and zeroes the key, while the text is checked and
        // sent or stored.
        EXPECT_FALSE(screen.BoxKeyPress(box, key));
        EXPECT_EQ(key, 0); // Enter itself never reaches the box
    }
    // Writes set items 3 and 4, which the box 20 range check and help text quote as its minimum
    // and maximum.
    void voltageBand(double lower, double upper)
    {
        state.UnitSettings.SetValues[2] = lower;
        state.UnitSettings.SetValues[3] = upper;
    }
    tarn::ui::ScriptedAnswerer boxes; // any box a test does not expect fails it
    RecordingMeteringView view;
    // Built last, after boxes and view, so both exist when the controller starts using them.
    MeteringScreenController screen{context, editing, view};
};

// One button press. simSys seeds regulator sys items. modelSys5 and modelSys6 seed the model's
// control and operating modes. wire is the exact line sequence expected, and green lists the boxes
// left highlighted.
struct OperationCase {
    const char* name;
    std::vector<std::pair<int, qint32>> simSys; // sys item, value the regulator holds
    qint32 modelSys5;
    qint32 modelSys6;
    std::function<void(MeteringScreenController&)> press;
    QStringList wire;
    std::vector<int> green;
};

TEST_F(MeteringScreenTest, OperationButtonsPutTheirLineOnTheWire)
{
    start();
    ASSERT_TRUE(sim->setItem(QStringLiteral("set"), 2, 1200));
    ASSERT_TRUE(sim->setItem(QStringLiteral("set"), 6, 250));
    // In the control-mode cases, the read-back sys 5 decides which setpoint is re-read: 2 reads
    // set 2, plus set 10 when the model's operating mode is 2, and 1 reads set 6. The green box
    // follows HighlightedSetpointBox, so control 2 with operating 2 gives 22. An option of -1
    // sends no Edit but still re-reads sys 6, sys 14 and a setpoint.
    const std::vector<OperationCase> cases{
        {"control mode to AVR with VAR", {{5, 2}, {6, 2}}, 1, 2,
         [](MeteringScreenController& s) { s.FcrAvrChanged(); },
         {"Edit sys 12=1", "Read sys 5=", "Read set 2=", "Read set 10="}, {22}},
        {"control mode to AVR, operation off", {{5, 2}, {6, 0}}, 1, 0,
         [](MeteringScreenController& s) { s.FcrAvrChanged(); },
         {"Edit sys 12=1", "Read sys 5=", "Read set 2="}, {20}},
        {"control mode to FCR", {{5, 1}, {6, 1}}, 2, 1,
         [](MeteringScreenController& s) { s.FcrAvrChanged(); },
         {"Edit sys 12=1", "Read sys 5=", "Read set 6="}, {21}},
        {"PF option in AVR mode", {{6, 1}}, 2, 0,
         [](MeteringScreenController& s) { s.OperatingOptionClicked(1); },
         {"Edit sys 14=1", "Read sys 6=", "Read sys 14=", "Read set 14="}, {23}},
        {"OFF option in FCR mode", {{6, 0}}, 1, 0,
         [](MeteringScreenController& s) { s.OperatingOptionClicked(0); },
         {"Edit sys 14=0", "Read sys 6=", "Read sys 14=", "Read set 6="}, {21}},
        {"VAR option in FCR mode re-reads no setpoint", {{6, 2}}, 1, 0,
         [](MeteringScreenController& s) { s.OperatingOptionClicked(2); },
         {"Edit sys 14=2", "Read sys 6=", "Read sys 14="}, {}},
        {"no option selected sends nothing", {{6, 0}}, 2, 0,
         [](MeteringScreenController& s) { s.OperatingOptionClicked(-1); },
         {"Read sys 6=", "Read sys 14=", "Read set 2="}, {20}},
        {"voltage matching on", {{9, 1}}, 2, 0,
         [](MeteringScreenController& s) { s.VoltageMatchingClicked(1); },
         {"Edit sys 17=1", "Read sys 9="}, {}},
        {"voltage matching off", {{9, 0}}, 2, 0,
         [](MeteringScreenController& s) { s.VoltageMatchingClicked(0); },
         {"Edit sys 17=0", "Read sys 9="}, {}},
        {"raise in AVR mode", {}, 2, 0, [](MeteringScreenController& s) { s.RaiseClicked(); },
         {"Edit sys 15=1", "Read set 2="}, {20}},
        {"lower in FCR mode", {}, 1, 0, [](MeteringScreenController& s) { s.LowerClicked(); },
         {"Edit sys 16=1", "Read set 6="}, {21}},
    };
    // simSys sets only the items it lists, so regulator values carry over from earlier cases. The
    // model's two modes and EditsEnabled are reset for each case, and each case gets a fresh view
    // and controller so greens from one case cannot show in the next.
    for (const OperationCase& c : cases) {
        for (const auto& [item, value] : c.simSys)
            ASSERT_TRUE(sim->setItem(QStringLiteral("sys"), item, value)) << c.name;
        state.UnitSettings.SysValues[4] = c.modelSys5;
        state.UnitSettings.SysValues[5] = c.modelSys6;
        state.EditsEnabled = true;
        RecordingMeteringView caseView;
        MeteringScreenController caseScreen{context, editing, caseView};
        const qsizetype before = heardLines().size();
        c.press(caseScreen);
        EXPECT_EQ(heardSince(before), c.wire) << c.name;
        EXPECT_EQ(caseView.greenBoxes(), c.green) << c.name;
        // Every press must leave DeviceBusy cleared once its exchange is over.
        EXPECT_FALSE(state.DeviceBusy) << c.name;
    }
}

TEST_F(MeteringScreenTest, OperationShowsWhatTheRegulatorAccepted)
{
    start();
    ASSERT_TRUE(sim->setItem(QStringLiteral("sys"), 5, 1));
    ASSERT_TRUE(sim->setItem(QStringLiteral("set"), 6, 275));
    // The model says 2, but the regulator holds 1. After the toggle, the model takes the read-back
    // 1, the FCR lamp turns green, and set 6's 275 shows in box 21 as 2.75.
    state.UnitSettings.SysValues[4] = 2;
    screen.FcrAvrChanged();
    EXPECT_EQ(state.UnitSettings.SysValues[4], 1);
    ASSERT_TRUE(view.controlLamps);
    EXPECT_EQ(view.controlLamps->fcr, LampColour::Green);
    EXPECT_EQ(view.boxes[21], QStringLiteral("2.75"));
    // Disabled for the exchange and enabled again after it.
    EXPECT_EQ(view.fcrAvrEnabled, (std::vector<bool>{false, true}));
}

TEST_F(MeteringScreenTest, OperationsWaitForEditsWhileConnected)
{
    start();
    // With edits off, raise, the operating option and voltage matching each send nothing and leave
    // the model's operating mode at 0.
    state.EditsEnabled = false;
    const qsizetype before = heardLines().size();
    screen.RaiseClicked();
    screen.OperatingOptionClicked(2);
    screen.VoltageMatchingClicked(1);
    EXPECT_TRUE(heardSince(before).isEmpty());
    EXPECT_EQ(state.UnitSettings.SysValues[5], 0);
}

// editsEnabled decides whether the no-communication box is expected. sys5Before seeds the control
// mode, and the three After fields are checked against SysValues[4], [5] and [8], which are sys
// items 5, 6 and 9.
struct OfflineCase {
    const char* name;
    bool editsEnabled;
    std::function<void(MeteringScreenController&)> press;
    qint32 sys5Before;
    qint32 sys5After;
    qint32 sys6After;
    qint32 sys9After;
};

TEST_F(MeteringScreenTest, OperationsWithoutConnectionChangeOnlyTheModel)
{
    const std::vector<OfflineCase> cases{
        {"control mode FCR to AVR", true, [](MeteringScreenController& s) { s.FcrAvrChanged(); }, 1, 2, 0, 0},
        {"control mode AVR to FCR", true, [](MeteringScreenController& s) { s.FcrAvrChanged(); }, 2, 1, 0, 0},
        {"control mode unknown stays", true, [](MeteringScreenController& s) { s.FcrAvrChanged(); }, 0, 0, 0, 0},
        {"PF option", true, [](MeteringScreenController& s) { s.OperatingOptionClicked(1); }, 2, 2, 1, 0},
        {"VAR option without the message", false, [](MeteringScreenController& s) { s.OperatingOptionClicked(2); },
         2, 2, 2, 0},
        {"voltage matching on", true, [](MeteringScreenController& s) { s.VoltageMatchingClicked(1); }, 2, 2, 0, 1},
        {"raise does nothing", true, [](MeteringScreenController& s) { s.RaiseClicked(); }, 2, 2, 0, 0},
    };
    // SysValues[5] and [8] are zeroed for each case, so each case shows only its own change. The
    // control-mode cases flip 1 to 2 and 2 to 1, while 0 stays 0.
    for (const OfflineCase& c : cases) {
        auto& sys = state.UnitSettings.SysValues;
        sys[4] = c.sys5Before;
        sys[5] = 0;
        sys[8] = 0;
        state.EditsEnabled = c.editsEnabled;
        // With edits on, each press raises the no-communication box exactly once. The VAR case has
        // edits off and still sets the model with no box.
        if (c.editsEnabled)
            boxes.expect(NoCommunicationText, QStringLiteral("TarnQ750"));
        c.press(screen);
        boxes.verify();
        EXPECT_EQ(sys[4], c.sys5After) << c.name;
        EXPECT_EQ(sys[5], c.sys6After) << c.name;
        EXPECT_EQ(sys[8], c.sys9After) << c.name;
    }
}

// box is the setpoint box; item is the set item it writes, kept at SetValues[item-1]; stored is
// the integer the regulator holds; shown is the read-back text in the box.
struct EntryCase {
    int box;
    QString typed;
    QString wireLine;
    int item;
    qint32 stored;
    QString shown;
};

TEST_F(MeteringScreenTest, SetpointEnterSendsAndShowsTheValueReadBack)
{
    start();
    voltageBand(108, 132);
    // SetValues[6] and [7] bound box 21 in hundredths, so 0 and 500 admit 0 to 5.00, which covers
    // the 2.5 entered below.
    state.UnitSettings.SetValues[6] = 0;
    state.UnitSettings.SetValues[7] = 500;
    // The typed value is scaled to an integer by the box's step: 121.5 times 10 is 1215, 2.5 times
    // 100 is 250, and -0.95 times 1000 is -950. Reading back shows two decimals for box 21 and
    // three for box 23.
    const std::vector<EntryCase> cases{
        {20, QStringLiteral("121.5"), QStringLiteral("Edit set 2=1215"), 2, 1215, QStringLiteral("121.5")},
        {21, QStringLiteral("2.5"), QStringLiteral("Edit set 6=250"), 6, 250, QStringLiteral("2.50")},
        {22, QStringLiteral("-12.5"), QStringLiteral("Edit set 10=-125"), 10, -125, QStringLiteral("-12.5")},
        {23, QStringLiteral("-0.95"), QStringLiteral("Edit set 14=-950"), 14, -950, QStringLiteral("-0.950")},
    };
    for (const EntryCase& c : cases) {
        const qsizetype before = heardLines().size();
        enter(c.box, c.typed);
        // Each Enter sends one Edit, then re-reads the same item, and the box ends up showing the
        // value read back rather than the typed text.
        EXPECT_EQ(heardSince(before), (QStringList{c.wireLine, QStringLiteral("Read set %1=").arg(c.item)})) << c.box;
        EXPECT_EQ(sim->item(QStringLiteral("set"), c.item), c.stored) << c.box;
        EXPECT_EQ(state.UnitSettings.SetValues[std::size_t(c.item - 1)], c.stored) << c.box;
        EXPECT_EQ(view.boxes[c.box], c.shown) << c.box;
        EXPECT_EQ(editing.ActiveBoxIndex, c.box);
        EXPECT_FALSE(state.DeviceBusy);
    }
}

TEST_F(MeteringScreenTest, OutOfRangeEntryIsRefusedAndSendsNothing)
{
    start();
    voltageBand(108, 132);
    // The box held 120.0 when it took the focus, and after the refusal it shows 120, so the saved
    // text comes back reformatted.
    view.boxes[20] = QStringLiteral("120.0");
    const qsizetype before = heardLines().size();
    // The message quotes the band voltageBand set, with 132 as Max and 108 as Min.
    boxes.expect(QStringLiteral("The input value is out of the range\r\n          Max Value: 132\r\n"
                                "           Min Value: 108"),
                 QStringLiteral("Input Error"));
    enter(20, QStringLiteral("140"));
    boxes.verify();

    // Between the two power-factor bands.
    const tarn::screens::BoxRanges pf = *MeteringScreenController::LeaveRanges(23, state.UnitSettings);
    boxes.expect(tarn::screens::RangeErrorText(pf, u'.'), QStringLiteral("Input Error"));
    view.boxes[23] = QStringLiteral("1.000");
    enter(23, QStringLiteral("0.3"));
    boxes.verify();

    EXPECT_TRUE(heardSince(before).isEmpty());
    // The value saved when the box took the focus is back.
    EXPECT_EQ(view.boxes[20], QStringLiteral("120"));
    EXPECT_EQ(view.boxes[23], QStringLiteral("1"));
}

TEST_F(MeteringScreenTest, EntryWithoutConnectionStoresIntoTheModel)
{
    voltageBand(108, 132);
    // Without a connection, 121.5 goes straight into the model as 1215 at SetValues[1], which is
    // set item 2.
    enter(20, QStringLiteral("121.5"));
    EXPECT_EQ(state.UnitSettings.SetValues[1], 1215);
    // The range check rounds the text to the box's format before it is stored.
    enter(22, QStringLiteral("12.35"));
    EXPECT_DOUBLE_EQ(state.UnitSettings.SetValues[9], 124.0);
}

TEST_F(MeteringScreenTest, KeysOtherThanDigitsAreCancelled)
{
    // Digits, minus and the decimal point return true with the key left alone. Any other key
    // returns false and is zeroed, so it never reaches the box.
    const std::vector<std::pair<QChar, bool>> keys{{u'7', true}, {u'-', true}, {u'.', true}, {u'a', false}, {u'+', false}};
    for (const auto& [ch, admitted] : keys) {
        int key = ch.unicode();
        EXPECT_EQ(screen.BoxKeyPress(21, key), admitted) << ch.toLatin1();
        EXPECT_EQ(key != 0, admitted) << ch.toLatin1();
    }
    // The key presses alone leave box 21 marked as the active box.
    EXPECT_EQ(editing.ActiveBoxIndex, 21);
}

TEST_F(MeteringScreenTest, ActivationReadsInOrderAndSetsTheVoltageBand)
{
    start();
    ASSERT_TRUE(sim->setItem(QStringLiteral("cnf"), 6, 0));
    ASSERT_TRUE(sim->setItem(QStringLiteral("cnf"), 7, 1));
    ASSERT_TRUE(sim->setItem(QStringLiteral("sys"), 5, 2));
    ASSERT_TRUE(sim->setItem(QStringLiteral("sys"), 6, 1));
    ASSERT_TRUE(sim->setItem(QStringLiteral("set"), 14, -1000));
    state.UnitSettings.CnfValues[10] = 1200;
    state.UnitSettings.RegValues[11] = 1000;
    connectionState.ModelLayoutPending = tarn::link::ModelLayoutAllScreens;
    metering.MeteringTabIndex = 1;
    screens.SetBoxText(tarn::link::Screen::SystemConfig, 3, QStringLiteral("120.0"));
    const qsizetype before = heardLines().size();
    screen.Activate();
    // Ten reads in a fixed order: the two cnf items, then sys 5, 6 and 9, then the four setpoints,
    // with sys 14 last.
    EXPECT_EQ(heardSince(before),
              (QStringList{"Read cnf 6=", "Read cnf 7=", "Read sys 5=", "Read sys 6=", "Read sys 9=", "Read set 2=",
                           "Read set 6=", "Read set 10=", "Read set 14=", "Read sys 14="}));
    EXPECT_EQ(view.operatingEnabled, false);
    EXPECT_EQ(view.matchingEnabled, true);
    EXPECT_EQ(view.variantLayout, false);
    // Activation leaves the 32 bit of the pending layout flags cleared, takes the tab from
    // MeteringTabIndex, and leaves CommBusy set with the wait box hidden.
    EXPECT_EQ(connectionState.ModelLayoutPending & 32, 0);
    EXPECT_EQ(view.tab, 1);
    EXPECT_TRUE(state.CommBusy);
    EXPECT_DOUBLE_EQ(state.UnitSettings.SetValues[2], 108);
    EXPECT_DOUBLE_EQ(state.UnitSettings.SetValues[3], 132);
    // PF mode in AVR: box 23 is green and a -1.000 setpoint shows as 1.000.
    EXPECT_EQ(view.greenBoxes(), std::vector<int>{23});
    EXPECT_EQ(view.boxes[23], QStringLiteral("1.000"));
    EXPECT_EQ(state.UnitSettings.SetValues[13], 1000);
    EXPECT_FALSE(waitBox.IsVisible());
}

TEST_F(MeteringScreenTest, VoltageBandIsKeptInsideItsLimits)
{
    struct Band {
        qint32 sensing;
        qint32 width;
        double lower;
        double upper;
    };
    // sensing 1200 with width 1000 gives 108 to 132, which is 120 plus or minus 10 %. Read the
    // same way, the other rows would reach -95 and 720, but the band stops at 85 and 660.
    const std::vector<Band> bands{{1200, 1000, 108, 132}, {950, 20000, 85, 285}, {6000, 2000, 480, 660}};
    for (const Band& b : bands) {
        state.UnitSettings.CnfValues[10] = b.sensing;
        state.UnitSettings.RegValues[11] = b.width;
        // No connection, so Activate reads nothing and only works out the band from the model.
        screen.Activate(); // no connection: reads nothing
        EXPECT_DOUBLE_EQ(state.UnitSettings.SetValues[2], b.lower) << b.sensing;
        EXPECT_DOUBLE_EQ(state.UnitSettings.SetValues[3], b.upper) << b.sensing;
    }
}

TEST_F(MeteringScreenTest, OperationTabReadsAndPollsTheAlarmTabReadsNothing)
{
    start();
    const qsizetype before = heardLines().size();
    // Choosing tab 1 only records the index. Tab 0 reads sys 12 to 14 and the four setpoints, then
    // polls STATUS once.
    screen.TabClicked(1);
    EXPECT_TRUE(heardSince(before).isEmpty());
    EXPECT_EQ(metering.MeteringTabIndex, 1);
    screen.TabClicked(0);
    EXPECT_EQ(heardSince(before), (QStringList{"Read sys 12=", "Read sys 13=", "Read sys 14=", "Read set 2=",
                                               "Read set 6=", "Read set 10=", "Read set 14=", "STATUS"}));
    EXPECT_EQ(metering.MeteringTabIndex, 0);
}

TEST_F(MeteringScreenTest, LoadFollowsTheMeteringSwitchAndUnloadKeepsTheTab)
{
    for (const bool on : {true, false}) {
        state.MeteringOn = on;
        window.calls.clear();
        // Load copies MeteringOn into EditsEnabled and makes one EnableMeteringControls call with
        // the same flag.
        screen.Load();
        EXPECT_EQ(state.EditsEnabled, on);
        EXPECT_EQ(window.calls, QStringList{QStringLiteral("EnableMeteringControls(%1)").arg(on ? "true" : "false")});
    }
    view.tab = 1;
    state.EditsEnabled = true;
    // Unload saves the view's current tab into MeteringTabIndex and turns edits off.
    screen.Unload();
    EXPECT_EQ(metering.MeteringTabIndex, 1);
    EXPECT_FALSE(state.EditsEnabled);
}

TEST(MeteringScreenRules, HighlightedBoxFollowsTheModes)
{
    struct Case {
        qint32 control;
        qint32 operating;
        int box;
    };
    // Each pair is control and operating mode against box. Control 1 gives 21 for operating modes
    // 0, 1 and 2. Control 2 gives 20, 23 and 22 for operating modes 0, 1 and 2. Control 0 with
    // operating 2 still gives 22, and operating 7 falls back to 20.
    const std::vector<Case> cases{{1, 0, 21}, {1, 1, 21}, {1, 2, 21}, {2, 0, 20}, {2, 1, 23},
                                  {2, 2, 22}, {0, 2, 22}, {2, 7, 20}};
    for (const Case& c : cases) {
        tarn::link::UnitSettings u;
        u.SysValues[4] = c.control;
        u.SysValues[5] = c.operating;
        EXPECT_EQ(HighlightedSetpointBox(u), c.box) << c.control << "/" << c.operating;
    }
}

TEST(MeteringScreenRules, RangeHelpTexts)
{
    tarn::link::UnitSettings u;
    u.SetValues[2] = 108;
    u.SetValues[3] = 132;
    u.SetValues[6] = 10;
    u.SetValues[7] = 750;
    // Box 20 quotes SetValues[2] and [3] as they stand, and box 21 divides SetValues[6] and [7] by
    // 100, so 10 becomes 0.1 and 750 becomes 7.5. Box 19 gets an empty string.
    const std::vector<std::pair<int, QString>> cases{
        {20, QStringLiteral("Setpoint Voltage from 108 to132 in 0.1 steps.")},
        {21, QStringLiteral("FCR Field current setting from 0.1 to 7.5 A in 0.01 A steps.")},
        {22, QStringLiteral("VAR setting from -100 to 100% of rated in 0.1% steps.")},
        {23, QStringLiteral("PF setting from -0.6 (negative value means lead PF) to -1 (=1) or from 0.6 (positive "
                            "value means lag PF) to 1 in 0.001 steps.")},
        {19, QString()},
    };
    for (const auto& [box, text] : cases)
        EXPECT_EQ(MeteringScreenController::RangeHelpText(box, u, u'.'), text) << box;
    // A comma locale writes its own separator.
    EXPECT_EQ(MeteringScreenController::RangeHelpText(21, u, u','),
              QStringLiteral("FCR Field current setting from 0,1 to 7,5 A in 0,01 A steps."));
}

} // namespace
} // namespace tarn::metering::test
