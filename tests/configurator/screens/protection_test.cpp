// The Protection Settings screen against the simulated regulator.
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/screens/support/screens_fixture.h"

#include <gtest/gtest.h>

using namespace tarn::screens;
using tarn::screens::test::ScreensTest;
using tarn::ui::Answer;
using tarn::ui::ScriptedAnswerer;

namespace {

// Names of the option-button pairs on the Protection screen, as used as keys in
// protectionView.options.
const QString OelPair = QStringLiteral("opOELShutdown");
const QString LosPair = QStringLiteral("opLOSShutdown");
const QString TransferPair = QStringLiteral("opTransferFCR");
// Frame 7 of fraProtections holds the loss-of-sensing shutdown options; its enabled state follows
// the transfer choice.
const QPair<QString, int> LosShutdownFrame{QStringLiteral("fraProtections"), 7};

class ProtectionTest : public ScreensTest {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        // Each test starts with the screen shown and its boxes filled from the model.
        show(protection);
        protection.RefreshTextBoxes();
    }
};

TEST_F(ProtectionTest, TheLossOfSensingDelayKeepsItsTenths)
{
    state.UnitSettings.PrtValues[15] = 24;
    protection.RefreshTextBoxes();
    // The delay is kept in tenths: 24 shows as "2.4", 25 is stored for "2.5", and 70 for "7".
    EXPECT_EQ(protectionView.texts[15], QStringLiteral("2.4"));
    ScriptedAnswerer boxes;
    enter(protection, 15, QStringLiteral("2.5"));
    EXPECT_EQ(state.UnitSettings.PrtValues[15], 25);
    enter(protection, 15, QStringLiteral("7"));
    EXPECT_EQ(state.UnitSettings.PrtValues[15], 70);

    // Until start() connects to the simulator, entries change only the model; afterwards they also
    // go out on the wire.
    start();
    enter(protection, 15, QStringLiteral("12.3"));
    // Box 15 is sent as prt item 16: the wire item number is the array index plus one, and 12.3
    // goes out as 123.
    EXPECT_EQ(heardLines(), QStringList{"Edit prt 16=123"});
    EXPECT_EQ(sim->item(QStringLiteral("prt"), 16), 123);
    EXPECT_EQ(protectionView.texts[15], QStringLiteral("12.3"));
}

TEST_F(ProtectionTest, ConnectedEnterSendsEachBoxScaled)
{
    struct Case {
        int box;
        const char* typed;
        const char* wire;
    };
    // Box 11 is scaled by 1000 onto lim 2 (6.5 becomes 6500); boxes 12 to 14 are sent unscaled to
    // prt 6, 13 and 12.
    const Case cases[] = {
        {11, "6.5", "Edit lim 2=6500"}, {12, "7", "Edit prt 6=7"}, {13, "200", "Edit prt 13=200"},
        {14, "110", "Edit prt 12=110"},
    };
    start();
    for (const Case& c : cases) {
        ScriptedAnswerer boxes;
        // Only the lines heard after this point are compared, so each case checks just its own
        // send.
        const qsizetype before = heardLines().size();
        enter(protection, c.box, QString::fromLatin1(c.typed));
        EXPECT_EQ(heardLines().mid(before), QStringList{QString::fromLatin1(c.wire)}) << c.typed;
    }
    EXPECT_EQ(state.UnitSettings.LimValues[1], 6500);
    // lim 2 and prt 12 land at index 1 of LimValues and index 11 of PrtValues.
    EXPECT_EQ(state.UnitSettings.PrtValues[11], 110);
}

TEST_F(ProtectionTest, OutOfRangeLevelsAreRefused)
{
    struct Case {
        int box;
        const char* typed;
        const char* max;
        const char* min;
    };
    // The first two overvoltage levels fall outside 105 to 120, one on each side; "1.2.3" cannot
    // be read as a number and gets the same range message.
    const Case cases[] = {{14, "100", "120", "105"}, {14, "125", "120", "105"}, {11, "6.6", "6.5", "0"},
                          {15, "25.1", "25", "0"},   {12, "1.2.3", "10", "0"}};
    start();
    for (const Case& c : cases) {
        ScriptedAnswerer boxes;
        boxes.expect(QStringLiteral("The input value is out of the range\r\n          Max Value: ") +
                         QString::fromLatin1(c.max) + QStringLiteral("\r\n           Min Value: ") +
                         QString::fromLatin1(c.min),
                     QStringLiteral("Input Error"), Answer::Ok);
        enter(protection, c.box, QString::fromLatin1(c.typed));
        // Clears the refused box so that the next case is not held up by a pending failure.
        editing.clearFailedBox();
    }
    // None of the refused values reached the regulator.
    EXPECT_TRUE(heardLines().isEmpty());
}

TEST_F(ProtectionTest, AFailedBoxNeverLetsAnotherBoxStoreAnUncheckedValue)
{
    ScriptedAnswerer boxes;
    // A copy of the protection values taken before any edit, for the final comparison.
    const auto prt = state.UnitSettings.PrtValues;
    // Box 12 held 0, so after its refusal the focus stays where the user moved it.
    protectionView.texts[12] = QStringLiteral("0");
    // Entering the box records "0" as its value before the user types 99.
    protection.FocusIn(12);
    protectionView.texts[12] = QStringLiteral("99");
    boxes.expect(QStringLiteral("The input value is out of the range\r\n          Max Value: 10\r\n"
                                "           Min Value: 0"),
                 QStringLiteral("Input Error"), Answer::Ok);
    protection.FocusOut(12);
    // The refusal leaves a pending failed box, which the next box must respect.
    ASSERT_TRUE(editing.FailedBoxPending);

    // Box 13 is not range-tested when left, but Enter checks it all the same.
    protection.FocusIn(13);
    protectionView.texts[13] = QStringLiteral("-");
    protection.FocusOut(13);
    // Leaving box 13 keeps the lone minus as typed, with no range check yet.
    EXPECT_EQ(protectionView.texts[13], QStringLiteral("-"));
    boxes.expect(QStringLiteral("The input value is out of the range\r\n          Max Value: 250\r\n"
                                "           Min Value: 0"),
                 QStringLiteral("Input Error"), Answer::Ok);
    protection.KeyPress(13, KeyEnter);
    // Enter found "-" out of the 0 to 250 range, so no protection value changed.
    EXPECT_EQ(state.UnitSettings.PrtValues, prt);
}

TEST_F(ProtectionTest, ActivationSetsTheOptionsFromTheModel)
{
    struct Case {
        qint32 item4;
        qint32 item10;
        bool master;
        int transferShown;
        bool losFrameEnabled;
        int losShown; // -1: left as it was
    };
    // In these cases item 4 = 1 shows transfer option 0 and disables the loss-of-sensing frame,
    // while item 4 = 0 does the reverse. Item 10 = 1 or 0 picks the matching loss-of-sensing
    // option, and item 10 = 2 leaves it unset.
    const Case cases[] = {
        {1, 1, false, 0, false, 1},
        {0, 0, true, 1, true, 0},
        {1, 2, true, 0, false, -1},
    };
    for (const Case& c : cases) {
        ScriptedAnswerer boxes;
        // The option is removed before each activation, so -1 from value() below means activation
        // did not set it.
        protectionView.options.remove(LosPair);
        state.UnitSettings.PrtValues[3] = c.item4;
        state.UnitSettings.PrtValues[9] = c.item10;
        connectionState.MasterLogon = c.master;
        protection.Activate();
        EXPECT_EQ(protectionView.options[TransferPair], c.transferShown);
        EXPECT_EQ(protectionView.frameEnabled[LosShutdownFrame], c.losFrameEnabled);
        EXPECT_EQ(protectionView.options.value(LosPair, -1), c.losShown);
        // Frames 0, 5, 7 and 8 are visible only under a master logon.
        for (const int frame : {0, 5, 7, 8})
            EXPECT_EQ(protectionView.frameVisible[qMakePair(QStringLiteral("fraProtections"), frame)], c.master);
        EXPECT_TRUE(state.EditsEnabled);
    }
}

TEST_F(ProtectionTest, ConnectedActivationReadsTheProtections)
{
    start();
    ScriptedAnswerer boxes;
    // The simulator holds 37 for prt 16, which the screen shows as "3.7" in box 15.
    ASSERT_TRUE(sim->setItem(QStringLiteral("prt"), 16, 37));
    protection.Activate();
    // A connected activation checks STATUS, reads prt 16 first and again after the full list, and
    // reads lim 2 among the prt items.
    const QStringList expected{"STATUS",       "Read prt 16=", "Read lim 2=",  "Read prt 3=",  "Read prt 4=",
                               "Read prt 6=",  "Read prt 9=",  "Read prt 10=", "Read prt 11=", "Read prt 12=",
                               "Read prt 13=", "Read prt 15=", "Read prt 16="};
    EXPECT_EQ(heardLines(), expected);
    EXPECT_EQ(protectionView.texts[15], QStringLiteral("3.7"));
    EXPECT_TRUE(protectionView.alarmTimerOn);
}

TEST_F(ProtectionTest, ShutdownOptionClicks)
{
    start();
    ScriptedAnswerer boxes;
    state.UnitSettings.PrtValues[9] = 1;
    // Choosing the value the model already holds sends nothing.
    protectionView.options[LosPair] = 1; // "Enable" while already enabled
    protection.OptionClicked(LosPair);
    EXPECT_TRUE(heardLines().isEmpty());
    protectionView.options[LosPair] = 0;
    protection.OptionClicked(LosPair);
    // Option 0 is sent as prt 10=0 and stored at index 9.
    EXPECT_EQ(heardLines(), QStringList{"Edit prt 10=0"});
    EXPECT_EQ(state.UnitSettings.PrtValues[9], 0);

    protectionView.options[TransferPair] = 1; // "Shutdown Regulator"
    protection.OptionClicked(TransferPair);
    // Transfer option 1 is sent as prt 4=0, and the loss-of-sensing frame is enabled again.
    EXPECT_EQ(heardLines().last(), QStringLiteral("Edit prt 4=0"));
    EXPECT_TRUE(protectionView.frameEnabled[LosShutdownFrame]);
}

TEST_F(ProtectionTest, ChoicesMadeWhileEditsAreOffArePutBack)
{
    start();
    ScriptedAnswerer boxes;
    // With edits off, each click below is undone from the model, and nothing is stored or sent.
    state.EditsEnabled = false;
    state.UnitSettings.PrtValues[2] = 1;
    state.UnitSettings.PrtValues[3] = 1;
    protectionView.options[OelPair] = 0;
    protection.OptionClicked(OelPair);
    EXPECT_EQ(protectionView.options[OelPair], 1);
    EXPECT_EQ(state.UnitSettings.PrtValues[2], 1);
    protectionView.options[TransferPair] = 1;
    protection.OptionClicked(TransferPair);
    EXPECT_EQ(protectionView.options[TransferPair], 0);
    // Putting the transfer choice back also keeps the loss-of-sensing frame disabled.
    EXPECT_FALSE(protectionView.frameEnabled[LosShutdownFrame]);
    EXPECT_EQ(state.UnitSettings.PrtValues[3], 1);
    EXPECT_TRUE(heardLines().isEmpty());
}

TEST_F(ProtectionTest, OfflineClicksOnlyChangeTheModel)
{
    start();
    // The port is marked closed after start(), so clicks still reach the model but no line is sent
    // and no message box comes up.
    state.CommPortOpen = false;
    ScriptedAnswerer boxes;
    for (const int choice : {0, 1}) {
        protectionView.options[OelPair] = choice;
        protection.OptionClicked(OelPair);
        EXPECT_EQ(state.UnitSettings.PrtValues[2], choice);
    }
    protectionView.options[TransferPair] = 1;
    protection.OptionClicked(TransferPair);
    EXPECT_EQ(state.UnitSettings.PrtValues[3], 0);
    EXPECT_TRUE(protectionView.frameEnabled[LosShutdownFrame]);
    EXPECT_TRUE(heardLines().isEmpty());
}

TEST_F(ProtectionTest, RangeHelpTexts)
{
    // The help texts must match exactly, including the trailing space on three of them.
    const std::pair<int, const char*> cases[] = {
        {11, "OEL Current Level setting from 0 to 6.500 in 0.001 steps."},
        {12, "OEL Alarm Time Delay setting from 0 to 10 in integer steps. "},
        {14, "Generator Overvoltage Level setting from 105 to 120% in integer steps. "},
        {15, "Loss Of Sensing time delay setting from 0 to 25 in 0.1 steps. "},
    };
    for (const auto& [box, text] : cases) {
        ScriptedAnswerer boxes;
        boxes.expect(QString::fromLatin1(text), QStringLiteral("TarnQ750"), Answer::Ok);
        protection.DoubleClick(box);
    }
}

} // namespace
