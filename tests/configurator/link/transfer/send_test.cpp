// Sending settings to the simulated regulator: one setting, all blocks, and the EEPROM save.
#include "configurator/link/transfer/all_settings_sender.h"
#include "configurator/link/transfer/eeprom_save.h"
#include "configurator/link/transfer/setting_sender.h"
#include "configurator/link/transfer/setting_values.h"
#include "configurator/link/protocol.h"
#include "platform/ui/busy_pointer.h"
#include "tests/support/scripted_answerer.h"
#include "platform/ui/wait.h"
#include "tests/configurator/link/transfer/support/regsim_fixture.h"

#include <gtest/gtest.h>

using namespace tarn::link;
using tarn::ui::ScriptedAnswerer;

namespace {

using SendTest = tarn::link::test::RegsimTransferTest;

// Message texts the answerer must match exactly, together with their titles.
const QString SendError = QStringLiteral("There was an error while sending data to the unit.");
const QString ProgramTitle = QStringLiteral("TarnQ750");
const QString ErrorTitle = QStringLiteral("ERROR");
const QString Timeout = QStringLiteral("Communications return: TIMEOUT");

TEST_F(SendTest, AClampedEditKeepsTheRegulatorsValueAndShowsTheEchoMessage)
{
    start();
    // Caps cnf 11 at 1150, so the regulator echoes 1150 for an edit of 1200.
    ASSERT_TRUE(sim->setItemLimits("cnf", 11, std::nullopt, 1150));
    {
        ScriptedAnswerer boxes;
        boxes.expect(SendError, ProgramTitle);
        SendSetting(context, SettingGroup::Cnf, 11, 1200);
        // The echo mismatch box carries no icon.
        EXPECT_EQ(boxes.shown().front().icon, tarn::ui::Icon::None);
    }
    // The model takes the regulator's clamped 1150, not the 1200 that was sent.
    EXPECT_EQ(state.UnitSettings.CnfValues[10], 1150);
    {
        ScriptedAnswerer boxes; // an edit taken as sent shows nothing
        SendSetting(context, SettingGroup::Cnf, 11, 1000);
    }
    EXPECT_EQ(state.UnitSettings.CnfValues[10], 1000);
    // Each edit went out exactly once, with no resend after the mismatch.
    EXPECT_EQ(heardLines(), (QStringList{"Edit cnf 11=1200", "Edit cnf 11=1000"}));
}

TEST_F(SendTest, EditsOfVpfAndCalibWaitTheirOwnShorterTime)
{
    // The reply comes later than the short edit time-out (500 ms, which the tests' time
    // scale does not shorten) but well within the ordinary one (1500 ms).
    startWithFault("mode=delay;ms=950;match=Edit*");
    struct Case {
        SettingGroup group;
        int item;
        bool echoMessage;
        bool timedOut;
    };
    const QList<Case> cases{
        {SettingGroup::Cnf, 12, false, false},
        {SettingGroup::Vpf, 6, true, true},
        {SettingGroup::Calib, 1, false, true},
    };
    for (const Case& c : cases) {
        const double before = *state.UnitSettings.item(c.group, c.item);
        {
            ScriptedAnswerer boxes;
            if (c.echoMessage)
                boxes.expect(SendError, ProgramTitle);
            if (c.timedOut)
                boxes.expect(Timeout, ErrorTitle);
            SendSetting(context, c.group, c.item, 321);
        }
        // A timed-out edit leaves the model at its old value.
        EXPECT_EQ(*state.UnitSettings.item(c.group, c.item), c.timedOut ? before : 321)
            << GroupWord(c.group).toStdString();
        EXPECT_EQ(sim->item(GroupWord(c.group), c.item), 321) << "the regulator took the edit all the same";
        // Let the late answer go by before the next case.
        tarn::ui::Delay(600);
        // Reset so the two time-outs do not add up towards closing the connection.
        state.TimeoutCount = 0;
    }
}

TEST_F(SendTest, AfterThreeTimeOutsTheNextSendClosesTheConnectionOnce)
{
    startWithFault("mode=silent;match=Edit*");
    ScriptedAnswerer boxes;
    // Each of the first three sends shows the send error and then the time-out.
    for (int round = 0; round < 3; ++round)
        boxes.expect(SendError, ProgramTitle).expect(Timeout, ErrorTitle);
    boxes.expect(QStringLiteral("TarnQ750 Communications terminated."), QStringLiteral("Comm Closed"));
    // Four sends: the fourth puts nothing on the wire and closes the connection instead.
    for (int round = 0; round < 4; ++round)
        SendSetting(context, SettingGroup::Cnt, 5, 250);

    EXPECT_EQ(heardLines(), (QStringList{"Edit cnt 5=250", "Edit cnt 5=250", "Edit cnt 5=250"}));
    EXPECT_FALSE(state.CommPortOpen);
    EXPECT_FALSE(holder.isOpen()) << "the port is closed, not only marked closed";
    // Closing happens once, and the time-out count starts again at zero.
    EXPECT_EQ(connection.closes, 1);
    EXPECT_EQ(state.TimeoutCount, 0);
    EXPECT_TRUE(mainWindow.calls.contains("ApplyConnectionMenus(false)"));
}

TEST_F(SendTest, PtRatioEditsAlsoSendTheScaledRatio)
{
    start();
    ScriptedAnswerer boxes;
    // CnfValues[13] is cnf 14; with cnf 17 at 12000 the scaled ratio sent as cnt 7 is 30000.
    state.UnitSettings.CnfValues[13] = 4000;
    SendSetting(context, SettingGroup::Cnf, 17, 12000);
    // Cnt has 16 items, so item 17 sends nothing and adds no ratio line.
    SendSetting(context, SettingGroup::Cnt, 17, 5); // no such item: nothing goes out
    EXPECT_EQ(heardLines(), (QStringList{"Edit cnf 17=12000", "Edit cnt 7=30000"}));
    EXPECT_EQ(state.UnitSettings.CntValues[6], 30000);
}

// The lines sending all blocks must put on the wire, from the model as it stands.
QStringList expectedBlockLines(const UnitSettings& model, bool modelA)
{
    // After cnf 14 or 17, the expected lines include the cnt 7 ratio line, as a single ratio edit
    // sends it.
    QStringList lines;
    for (int block = 1; block <= SendBlockCount; ++block) {
        const SendBlock spec = *SendBlockFor(block, modelA);
        for (const int item : spec.items) {
            lines << EditLine(GroupWord(spec.group), item, WireValue(model, spec.group, item));
            if (spec.group == SettingGroup::Cnf && (item == 14 || item == 17))
                lines << EditLine("cnt", 7, ScaledRatio(model));
        }
    }
    return lines;
}

TEST_F(SendTest, SendingAllBlocksFollowsTheBlockOrder)
{
    // Each model variant gets a fresh start, since the block contents depend on the flag.
    for (const bool modelA : {false, true}) {
        start();
        state.UnitIsModelA = modelA;
        UnitSettings& m = state.UnitSettings;
        m.SetValues[1] = 1201.5; // half to even: 1202
        m.SetValues[2] = 98.7;   // volts in the model, tenths on the wire
        // Reg 11 at 2100.
        m.RegValues[10] = 2100;
        m.CntValues[12] = 5850;
        m.CnfValues[13] = 4000;
        // Built before sending, so the echoes cannot change what is expected.
        const QStringList expected = expectedBlockLines(m, modelA);

        ScriptedAnswerer boxes;
        // Made visible first, to prove that sending the last block hides it.
        waitBox.progressVisible = true;
        for (int block = 1; block <= SendBlockCount; ++block)
            ASSERT_TRUE(SendAllSettings(context, block)) << block;

        EXPECT_EQ(heardLines(), expected);
        // 1201.5 is sent as the even 1202, and 98.7 volts as 987 tenths.
        EXPECT_EQ(sim->item("set", 2), 1202);
        EXPECT_EQ(sim->item("set", 3), 987);
        EXPECT_DOUBLE_EQ(state.UnitSettings.SetValues[2], 98.7) << "the echo comes back in the model's unit";
        EXPECT_EQ(waitBox.caption, QStringLiteral("All data has been transfered."));
        EXPECT_FALSE(waitBox.progressVisible);
        EXPECT_EQ(waitBox.progress, 0);
        EXPECT_FALSE(state.CommBusy);
    }
}

TEST_F(SendTest, ProgressStopsRisingAtTheBarsEnd)
{
    start();
    ScriptedAnswerer boxes;
    waitBox.progressVisible = true;
    ASSERT_TRUE(SendAllSettings(context, 4));
    // Progress rises by 19 per line, stops at 133 from the seventh line on, and returns to 0 at
    // the end: eleven lines in block 4.
    EXPECT_EQ(waitBox.progressValues, (QList<int>{19, 38, 57, 76, 95, 114, 133, 133, 133, 133, 133, 0}));
    EXPECT_EQ(waitBox.captions.first(), QStringLiteral("Sending Block #4...(4/8)"));

    waitBox.progressValues.clear();
    const qsizetype before = heardLines().size();
    // Block 9 is past the last block: it returns true, sends nothing, moves no progress and clears
    // CommBusy.
    ASSERT_TRUE(SendAllSettings(context, 9));
    EXPECT_EQ(heardSince(before), QStringList{});
    EXPECT_TRUE(waitBox.progressValues.isEmpty());
    EXPECT_FALSE(state.CommBusy);
}

TEST_F(SendTest, SendingAllStopsAtTheFirstLostConnectionWithOneMessage)
{
    // Only lim edits go unanswered; every other block is answered normally.
    startWithFault("mode=silent;match=Edit lim*");
    ScriptedAnswerer boxes;
    for (int round = 0; round < 3; ++round)
        boxes.expect(SendError, ProgramTitle).expect(Timeout, ErrorTitle);
    boxes.expect(QStringLiteral("TarnQ750 Communications terminated."), QStringLiteral("Comm Closed"));

    int lastBlock = 0;
    for (int block = 1; block <= SendBlockCount; ++block) {
        lastBlock = block;
        if (!SendAllSettings(context, block))
            break;
    }
    // The loop stops at block 5; its third silent lim edit was the last line heard.
    EXPECT_EQ(lastBlock, 5);
    const QStringList heard = heardLines();
    ASSERT_FALSE(heard.isEmpty());
    EXPECT_EQ(heard.last(), QStringLiteral("Edit lim 5=15000"));
    EXPECT_FALSE(state.CommPortOpen);
    EXPECT_FALSE(state.CommBusy);
    // A caller that goes on regardless sends and shows nothing more.
    EXPECT_FALSE(SendAllSettings(context, 6));
    // Nothing more was sent after the connection closed.
    EXPECT_EQ(heardLines().size(), heard.size());
}

TEST_F(SendTest, SaveToEepromReportsWhatTheRegulatorDid)
{
    struct Case {
        const char* fault;
        bool saved;
        const char* word;
    };
    // Three cases: saved normally, refused, and unanswered.
    for (const Case c : {Case{nullptr, true, ""}, Case{"mode=reject;match=Save all", false, "ERROR"},
                         Case{"mode=silent;match=Save all", false, "TIMEOUT"}}) {
        tarn::test::RegSimOptions options;
        if (c.fault)
            options.faults = {QString::fromLatin1(c.fault)};
        // A fresh simulator for each case, with that case's fault if any.
        start(options);
        ASSERT_TRUE(sim->setItem("cnf", 12, 4321));
        ScriptedAnswerer boxes;
        if (!c.saved)
            boxes.expect(QStringLiteral("The settings were not saved into EEPROM. Communications return: ") +
                             QString::fromLatin1(c.word),
                         ErrorTitle);
        EXPECT_EQ(SaveToEEPROM(context), c.saved) << c.word;
        // With the extra flag the simulator reports 4321 only after a successful save, and 100
        // otherwise.
        EXPECT_EQ(sim->item("cnf", 12, true), c.saved ? 4321 : 100) << c.word;
        // Each save sends ver before Save all, whatever the outcome.
        EXPECT_EQ(heardLines(), (QStringList{"ver", "Save all"})) << c.word;
        EXPECT_EQ(state.AccessLevel, QStringLiteral("GLOBAL"));
        // The alarm status is polled exactly once, whether or not the save succeeded.
        EXPECT_EQ(mainWindow.calls.count("PollAlarmStatus"), 1);
        EXPECT_EQ(waitBox.captions, (QStringList{"Saving to EEPROM", "Reading from TarnQ750"}));
        EXPECT_FALSE(waitBox.visible);
        // The busy pointer is restored in every case.
        EXPECT_FALSE(tarn::ui::BusyPointer::isBusy());
        // Cleared so the next case checks only its own calls and captions.
        mainWindow.calls.clear();
        waitBox.captions.clear();
    }
}

TEST_F(SendTest, SaveToEepromWithoutAConnectionOnlySaysSo)
{
    start();
    state.CommPortOpen = false;
    ScriptedAnswerer boxes;
    boxes.expect(QStringLiteral("Comm Port is not open!   Please logon the TarnQ750."), ProgramTitle);
    // Without a connection the save returns false and sends nothing at all.
    EXPECT_FALSE(SaveToEEPROM(context));
    EXPECT_TRUE(heardLines().isEmpty());
}

} // namespace
