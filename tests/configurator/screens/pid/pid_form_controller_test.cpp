/*
 * Tests PidFormController through a FakePidView and a FakeGainScreen, with TARN_ROOT pointed at a
 * fresh temporary folder so the list file starts absent in every test. Load fills the window's
 * defaults, its T'do entry list and the saved list, and reports unreadable, non-regular or damaged
 * files. T'do edits and entry choices feed the gain calculation. Add, Get and Remove work on the
 * shown list, and UpdateSettingScreen range-checks the gains, asks whether to save the list and
 * then whether to send. ScriptedAnswerer supplies each expected message box in order and records
 * its buttons, icon and answer.
 */
#include "configurator/screens/pid/exciter_time_list.h"
#include "configurator/screens/pid/pid_calculation.h"
#include "configurator/screens/pid/pid_form_controller.h"
#include "configurator/screens/pid/pid_list_file.h"
#include "configurator/screens/pid/pid_record.h"
#include "platform/files/whole_file.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/screens/pid/fake_pid_form.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace tarn::screens::pid {
namespace {

// The folder that holds the list file.
QString pidListFolder()
{
    // Derived from the write path, so WriteFile creates the folder the controller writes to; the
    // tests rely on the read path reaching that same file.
    return QFileInfo(PidListWritePath()).path();
}

using tarn::ui::Answer;
using tarn::ui::ScriptedAnswerer;

class PidWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        qputenv("TARN_ROOT", root_.path().toLocal8Bit());
        // With 2100 here an accepted send reaches the screen (sends is 1); the 700 in
        // UpdateNoClosesWithoutWritingAndStillAsksToSend leaves sends at 0.
        state_.UnitSettings.RegValues[10] = 2100;
    }
    void TearDown() override { qunsetenv("TARN_ROOT"); }

    void WriteFile(const QByteArray& bytes)
    {
        ASSERT_TRUE(QDir().mkpath(pidListFolder()));
        QFile file(PidListWritePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray FileBytes()
    {
        QFile file(PidListReadPath());
        // A missing file reads as "<missing>", so it never equals the empty file an emptied list
        // saves.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    void SetInputs(const QString& tdo, const QString& texc)
    {
        view_.texts[PidControl::GenTimeConst] = tdo;
        view_.texts[PidControl::ExciterTimeConst] = texc;
    }
    void SetGains(const QString& kp, const QString& ki, const QString& kd, const QString& kg)
    {
        view_.gains = {kp, ki, kd, kg};
    }
    std::array<QString, 4> Gains() const { return view_.gains; }

    // A first record as the window adds it: T'do 5.00, Texc 0.83, 188/167/59/1, G1.
    void AddFirstRecord()
    {
        SetInputs(QStringLiteral("5.00"), QStringLiteral("0.83"));
        SetGains(QStringLiteral("188"), QStringLiteral("167"), QStringLiteral("59"), QStringLiteral("1"));
        view_.texts[PidControl::GenName] = QStringLiteral("G1");
        controller_.AddToPidList();
    }

    QTemporaryDir root_;
    tarn::link::LinkState state_;
    FakePidView view_;
    FakeGainScreen screen_;
    PidFormController controller_{state_, view_, screen_};
};

TEST_F(PidWindow, LoadFillsTheWindow)
{
    controller_.Load();
    EXPECT_EQ(view_.texts.value(PidControl::GenName), QStringLiteral("Generator Name"));
    EXPECT_EQ(view_.texts.value(PidControl::GenFrequency), QStringLiteral("60"));
    EXPECT_EQ(view_.texts.value(PidControl::GenTimeConst), QString());
    EXPECT_EQ(view_.pidList, QStringList{PidListHeading});
    EXPECT_EQ(view_.selected, 0);
    EXPECT_EQ(view_.inputCaption, QStringLiteral("Field Input Data"));
    EXPECT_EQ(view_.outputCaption, QStringLiteral("Field Output Data"));
    EXPECT_TRUE(view_.texcEnabled);
    // Gains come from the fake gain screen while it is in front; away from it they stay empty.
    EXPECT_EQ(Gains(), (std::array<QString, 4>{"10.00", "20.00", "30.00", "1.00"}));
    const QStringList tdo = view_.entries.value(PidControl::GenTimeConst);
    // 281 entries: 1.00 to 15.00 in steps of 0.05, that is 280 steps plus the first.
    ASSERT_EQ(tdo.size(), 281);
    EXPECT_EQ(tdo.at(0), QStringLiteral("1.00"));
    EXPECT_EQ(tdo.at(1), QStringLiteral("1.05"));
    EXPECT_EQ(tdo.last(), QStringLiteral("15.00"));
    EXPECT_FALSE(controller_.ApplyingListEntry());
}

TEST_F(PidWindow, LoadOnAMainFieldMachineAwayFromTheGainScreen)
{
    // CnfValues[2] set to 1 gives the main-field captions and disables the Texc box; the comma
    // separator reaches the entries as "1,05".
    state_.UnitSettings.CnfValues[2] = 1;
    state_.DecimalSeparator = u',';
    screen_.inFront = false;
    controller_.Load();
    EXPECT_EQ(view_.inputCaption, QStringLiteral("Main Field Input Data"));
    EXPECT_FALSE(view_.texcEnabled);
    EXPECT_EQ(Gains(), (std::array<QString, 4>{}));
    EXPECT_EQ(view_.entries.value(PidControl::GenTimeConst).at(1), QStringLiteral("1,05"));
}

TEST_F(PidWindow, LoadReadsTheFileAndAdaptsItsSeparators)
{
    // The numbers take the window's point and the blank line is dropped, yet the comma inside the
    // name "Gen 1,5" stays as written.
    WriteFile("  1,  a  {5,00:0,83}      Gen 1,5\r\n\r\n  2,  b\r\n");
    controller_.Load();
    EXPECT_EQ(view_.pidList, (QStringList{PidListHeading, "  1.  a  {5.00:0.83}      Gen 1,5", "  2.  b"}));
}

TEST_F(PidWindow, LoadReportsAnUnreadableFile)
{
    WriteFile("  1.  a\r\n");
    QFile::setPermissions(PidListReadPath(), QFileDevice::WriteOwner);
    // A process whose rights bypass file permissions can still open the file, so the refusal
    // cannot be shown.
    if (QFile(PidListReadPath()).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with rights that ignore file permissions";
    ScriptedAnswerer boxes;
    boxes.expect(PidListUnreadableText.arg(PidListReadPath(), QStringLiteral("Permission denied")), PidProgramTitle);
    controller_.Load();
    EXPECT_EQ(view_.pidList, QStringList{PidListHeading});
}

// Something at the list's name that is no list is named, not taken for a missing list.
TEST_F(PidWindow, LoadNamesAPipeAtTheListsName)
{
    ASSERT_TRUE(QDir().mkpath(pidListFolder()));
    // A FIFO stands at the list's name, so the report is "not a regular file" and not an empty
    // list.
    ASSERT_EQ(::mkfifo(QFile::encodeName(PidListWritePath()).constData(), 0600), 0);
    ScriptedAnswerer boxes;
    boxes.expect(PidListUnreadableText.arg(PidListReadPath(), tarn::files::NotARegularFileText()), PidProgramTitle);
    controller_.Load();
    EXPECT_EQ(view_.pidList, QStringList{PidListHeading});
}

TEST_F(PidWindow, LoadReportsADamagedFileAndLeavesIt)
{
    // The explicit length keeps the embedded NUL bytes, which a plain C string would cut off.
    const QByteArray damaged("  1.  a\r\n\x89PNG\r\n\x1a\n\0\0", 19);
    WriteFile(damaged);
    {
        ScriptedAnswerer boxes;
        boxes.expect(PidListReadError, PidProgramTitle);
        controller_.Load();
    }
    EXPECT_EQ(view_.pidList, QStringList{PidListHeading});
    // The damaged file is reported but not overwritten.
    EXPECT_EQ(FileBytes(), damaged);
}

TEST_F(PidWindow, TdoEditBuildsTheTexcListAndCalculates)
{
    controller_.Load();
    view_.texts[PidControl::GenTimeConst] = QStringLiteral("5.00");
    controller_.GenTimeConstEdited();
    const QStringList texc = view_.entries.value(PidControl::ExciterTimeConst);
    // 240 entries from 0.11 to 2.50 fit one entry per 0.01; 0.83 is chosen and the gains are
    // calculated from it.
    ASSERT_EQ(texc.size(), 240);
    EXPECT_EQ(texc.first(), QStringLiteral("0.11"));
    EXPECT_EQ(texc.last(), QStringLiteral("2.50"));
    EXPECT_EQ(view_.texts.value(PidControl::ExciterTimeConst), QStringLiteral("0.83"));
    EXPECT_EQ(Gains(), (std::array<QString, 4>{"155", "139", "48", "1"}));
    EXPECT_EQ(view_.texts.value(PidControl::Stability), QStringLiteral("128"));
    // The captions switch to "Exciter Field" once a calculation has run.
    EXPECT_EQ(view_.inputCaption, QStringLiteral("Exciter Field Input Data"));
    EXPECT_EQ(view_.outputCaption, QStringLiteral("Exciter Field Output Data"));
}

TEST_F(PidWindow, TdoEditOnAMainFieldMachineShowsZeroTexc)
{
    state_.UnitSettings.CnfValues[2] = 1;
    controller_.Load();
    view_.texts[PidControl::GenTimeConst] = QStringLiteral("5.00");
    controller_.GenTimeConstEdited();
    EXPECT_EQ(view_.entries.value(PidControl::ExciterTimeConst).first(), QStringLiteral("0.00"));
    EXPECT_EQ(view_.texts.value(PidControl::ExciterTimeConst), QStringLiteral("0.00"));
}

TEST_F(PidWindow, TdoEditRefusals)
{
    struct Case {
        const char* tdo;
        const char* frequency;
    };
    // Empty, zero and non-numeric T'do, a zero frequency and a T'do of 700 are each refused with
    // the same message.
    const Case cases[] = {{"", "60"}, {"0", "60"}, {"abc", "60"}, {"5.00", "0"}, {"700", "60"}};
    for (const Case& c : cases) {
        // Load runs anew each pass, so every case starts from the default gains.
        controller_.Load();
        view_.entries[PidControl::ExciterTimeConst] = {QStringLiteral("old")};
        view_.texts[PidControl::GenTimeConst] = QString::fromUtf8(c.tdo);
        view_.texts[PidControl::GenFrequency] = QString::fromUtf8(c.frequency);
        ScriptedAnswerer boxes;
        boxes.expect(TimeConstantsMessage, PidSettingsTitle);
        controller_.GenTimeConstEdited();
        // A refusal empties the Texc list, dropping the planted "old" entry.
        EXPECT_TRUE(view_.entries.value(PidControl::ExciterTimeConst).isEmpty()) << c.tdo;
        EXPECT_EQ(Gains(), (std::array<QString, 4>{"10.00", "20.00", "30.00", "1.00"})) << c.tdo;
    }
}

TEST_F(PidWindow, EntryChoiceCalculatesWhenItsInputsAreThere)
{
    struct Case {
        const char* name;
        PidControl chosen;
        const char* frequency;
        const char* tdo;
        const char* texc;
        bool mainField;
        std::array<QString, 4> gains;
    };
    const std::array<QString, 4> untouched{"10.00", "20.00", "30.00", "1.00"};
    const Case cases[] = {
        {"FrequencyWithBoth", PidControl::GenFrequency, "50", "5.00", "1.00", false, {"188", "167", "59", "1"}},
        {"FrequencyWithoutTexc", PidControl::GenFrequency, "50", "5.00", "", false, untouched},
        {"TdoWithFrequency", PidControl::GenTimeConst, "60", "2.00", "0.33", false, {"85", "141", "14", "1"}},
        {"TdoWithoutFrequency", PidControl::GenTimeConst, "", "2.00", "0.33", false, untouched},
        {"TexcTooLarge", PidControl::ExciterTimeConst, "60", "5.00", "3.00", false, {"156", "139", "48", "1"}},
        {"MainField", PidControl::GenTimeConst, "60", "5.00", "1.00", true, {"35", "66", "0", "1"}},
        {"MainFieldTdo1", PidControl::GenTimeConst, "60", "1.00", "", true, {"12", "43", "0", "1"}},
    };
    for (const Case& c : cases) {
        // Here CnfValues[3] set to 100 selects the main-field calculation.
        state_.UnitSettings.CnfValues[3] = c.mainField ? 100 : 0;
        controller_.Load();
        view_.texts[PidControl::GenFrequency] = QString::fromUtf8(c.frequency);
        SetInputs(QString::fromUtf8(c.tdo), QString::fromUtf8(c.texc));
        controller_.InputEntryChosen(c.chosen);
        EXPECT_EQ(Gains(), c.gains) << c.name;
        // The replaced Texc is the calculation's own; the box keeps what it showed.
        EXPECT_EQ(view_.texts.value(PidControl::ExciterTimeConst), QString::fromUtf8(c.texc)) << c.name;
        // The Texc box's enabled state is checked only where a calculation ran.
        if (c.gains != untouched) {
            EXPECT_EQ(view_.texcEnabled, !c.mainField) << c.name;
        }
    }
}

TEST_F(PidWindow, ImpossibleCalculationLeavesTheResultsAndSaysSo)
{
    struct Case {
        const char* tdo;
        bool mainField;
    };
    // Division by zero (x = 0, a = 0) and gains past 32 bits.
    const Case cases[] = {{"-1.5", false}, {"-4", true}, {"1e9", false}, {"-3.9999999", true}};
    for (const Case& c : cases) {
        state_.UnitSettings.CnfValues[3] = c.mainField ? 100 : 0;
        controller_.Load();
        SetInputs(QString::fromUtf8(c.tdo), QStringLiteral("1"));
        ScriptedAnswerer boxes;
        boxes.expect(CalculationInputMessage, PidSettingsTitle);
        controller_.InputEntryChosen(PidControl::GenTimeConst);
        EXPECT_EQ(Gains(), (std::array<QString, 4>{"10.00", "20.00", "30.00", "1.00"})) << c.tdo;
        // These refusals carry the information icon.
        EXPECT_EQ(boxes.last().icon, tarn::ui::Icon::Information);
    }
}

TEST_F(PidWindow, AddBuildsNumberedRecords)
{
    controller_.Load();
    AddFirstRecord();
    ASSERT_EQ(view_.pidList.size(), 2);
    const QString first = view_.pidList.at(1);
    // Each record is a fixed-width 102-character line: the number, four right-aligned gains, then
    // {T'do:Texc} and the name.
    EXPECT_EQ(first.size(), 102);
    EXPECT_TRUE(first.startsWith(QStringLiteral("  1.         188        167         59          1")));
    EXPECT_TRUE(first.contains(QStringLiteral("  {5.00:0.83}      G1")));
    AddFirstRecord();
    ASSERT_EQ(view_.pidList.size(), 3);
    // The second add is numbered 3 and sits at index 2.
    EXPECT_TRUE(view_.pidList.at(2).startsWith(QStringLiteral("  3.  ")));
}

TEST_F(PidWindow, AddWritesZeroTexcOnAMainFieldMachine)
{
    state_.UnitSettings.CnfValues[2] = 1;
    controller_.Load();
    AddFirstRecord();
    ASSERT_EQ(view_.pidList.size(), 2);
    EXPECT_TRUE(view_.pidList.at(1).contains(QStringLiteral("{5.00:0.00}")));
}

TEST_F(PidWindow, AddRefusals)
{
    controller_.Load();
    {
        ScriptedAnswerer boxes;
        boxes.expect(PidAddRefusedText, PidProgramTitle);
        SetInputs(QStringLiteral("0"), QStringLiteral("0.83"));
        controller_.AddToPidList();
        // A T'do of 0 is refused with a message that has no icon.
        EXPECT_EQ(boxes.last().icon, tarn::ui::Icon::None);
    }
    SetInputs(QStringLiteral("5.00"), QStringLiteral("0.83"));
    for (const auto& gains : {std::array<QString, 2>{"0", "167"}, std::array<QString, 2>{"188", ""},
                              std::array<QString, 2>{"-3", "167"}}) {
        SetGains(gains[0], gains[1], QStringLiteral("59"), QStringLiteral("1"));
        // Zero, empty or negative KP or Ki add nothing and show no message.
        controller_.AddToPidList(); // silently ignored
    }
    EXPECT_EQ(view_.pidList, QStringList{PidListHeading});
}

TEST_F(PidWindow, GetPutsARecordBackWithoutCalculating)
{
    controller_.Load();
    AddFirstRecord();
    SetInputs(QStringLiteral("9.00"), QStringLiteral("2.00"));
    SetGains({}, {}, {}, {});
    view_.texts[PidControl::GenName] = QStringLiteral("other");
    // The planted "kept" entry and the empty Stability box show that Get neither rebuilds the Texc
    // list nor calculates.
    view_.entries[PidControl::ExciterTimeConst] = {QStringLiteral("kept")};
    view_.selected = 1;
    controller_.GetFromPidList();
    EXPECT_EQ(Gains(), (std::array<QString, 4>{"188", "167", "59", "1"}));
    EXPECT_EQ(view_.texts.value(PidControl::GenTimeConst), QStringLiteral("5.00"));
    EXPECT_EQ(view_.texts.value(PidControl::ExciterTimeConst), QStringLiteral("0.83"));
    EXPECT_EQ(view_.texts.value(PidControl::GenName), QStringLiteral("G1"));
    EXPECT_EQ(view_.entries.value(PidControl::ExciterTimeConst), QStringList{QStringLiteral("kept")});
    EXPECT_EQ(view_.texts.value(PidControl::Stability), QString());
    // ApplyingListEntry is false again once Get has finished.
    EXPECT_FALSE(controller_.ApplyingListEntry());
}

TEST_F(PidWindow, GetOnTheHeadingOrABrokenEntry)
{
    WriteFile("  1.  188 167 59} broken\r\n");
    controller_.Load();
    const std::array<QString, 4> before = Gains();
    view_.selected = 0;
    // Index 0 is the heading, so Get changes nothing.
    controller_.GetFromPidList();
    EXPECT_EQ(Gains(), before);

    view_.selected = 1;
    ScriptedAnswerer boxes;
    boxes.expect(PidListReadError, PidProgramTitle);
    controller_.GetFromPidList();
    EXPECT_FALSE(controller_.ApplyingListEntry());
    // A record that will not parse is reported and leaves the name box as it was.
    EXPECT_EQ(view_.texts.value(PidControl::GenName), QStringLiteral("Generator Name"));
}

TEST_F(PidWindow, RemoveKeepsTheHeading)
{
    controller_.Load();
    AddFirstRecord();
    AddFirstRecord();
    // The heading (0) and the indexes -1 and 7, which are out of range, are ignored and all three
    // lines remain.
    for (int chosen : {0, -1, 7}) {
        view_.selected = chosen;
        controller_.RemoveRecord();
        EXPECT_EQ(view_.pidList.size(), 3) << chosen;
    }
    view_.selected = 1;
    controller_.RemoveRecord();
    ASSERT_EQ(view_.pidList.size(), 2);
    // Removing index 1 drops record 1, so record 3 moves up.
    EXPECT_TRUE(view_.pidList.at(1).startsWith(QStringLiteral("  3.")));
}

TEST_F(PidWindow, UpdateYesSavesTheListAndSendsOnRequest)
{
    controller_.Load();
    AddFirstRecord();
    ScriptedAnswerer boxes;
    boxes.expect(PidUpdateQuestion, PidUpdateTitle, Answer::Yes);
    boxes.expect(PidSendQuestion, PidProgramTitle, Answer::Yes);
    EXPECT_TRUE(controller_.UpdateSettingScreen());
    EXPECT_TRUE(view_.closed);
    // The four gains land in the screen's boxes 1 to 4, KP in box 1 and Kg in box 4, and box 1
    // becomes active.
    EXPECT_EQ(screen_.boxes[1], QStringLiteral("188"));
    EXPECT_EQ(screen_.boxes[4], QStringLiteral("1"));
    EXPECT_EQ(screen_.activeBox, 1);
    EXPECT_EQ(screen_.sends, 1);
    // Only records are saved, each ending in CRLF; the heading line is not written.
    EXPECT_EQ(FileBytes(), view_.pidList.at(1).toLatin1() + "\r\n");
    EXPECT_EQ(boxes.shown().at(0).buttons, tarn::ui::Buttons::YesNoCancel);
    EXPECT_EQ(boxes.shown().at(0).icon, tarn::ui::Icon::Question);
    EXPECT_EQ(boxes.shown().at(1).buttons, tarn::ui::Buttons::YesNo);

    // A second window finds the list again.
    FakePidView again;
    // A new controller on the same root reads back the saved list.
    PidFormController second(state_, again, screen_);
    second.Load();
    EXPECT_EQ(again.pidList, view_.pidList);
}

TEST_F(PidWindow, UpdateRoundTripAddGetRemove)
{
    controller_.Load();
    AddFirstRecord();
    SetInputs(QStringLiteral("2.00"), QStringLiteral("0.33"));
    SetGains(QStringLiteral("85"), QStringLiteral("141"), QStringLiteral("14"), QStringLiteral("1"));
    view_.texts[PidControl::GenName] = QStringLiteral("Hall B");
    controller_.AddToPidList();
    {
        ScriptedAnswerer boxes;
        boxes.expect(PidUpdateQuestion, PidUpdateTitle, Answer::Yes);
        boxes.expect(PidSendQuestion, PidProgramTitle, Answer::No);
        controller_.UpdateSettingScreen();
    }
    FakePidView view2;
    PidFormController second(state_, view2, screen_);
    second.Load();
    ASSERT_EQ(view2.pidList.size(), 3);
    view2.selected = 2;
    second.GetFromPidList();
    EXPECT_EQ(view2.gains, (std::array<QString, 4>{"85", "141", "14", "1"}));
    EXPECT_EQ(view2.texts.value(PidControl::GenName), QStringLiteral("Hall B"));
    view2.selected = 1;
    second.RemoveRecord();
    view2.selected = 1;
    second.RemoveRecord();
    ASSERT_EQ(view2.pidList, QStringList{PidListHeading});
    {
        // An emptied list is saved too, so the removed records do not come back.
        ScriptedAnswerer boxes;
        boxes.expect(PidUpdateQuestion, PidUpdateTitle, Answer::Yes);
        boxes.expect(PidSendQuestion, PidProgramTitle, Answer::No);
        second.UpdateSettingScreen();
    }
    // Saving the emptied list leaves a zero-byte file.
    EXPECT_EQ(FileBytes(), QByteArray());
}

TEST_F(PidWindow, UpdateCancelKeepsTheWindowOpen)
{
    WriteFile("  1.  old\r\n");
    controller_.Load();
    AddFirstRecord();
    ScriptedAnswerer boxes;
    boxes.expect(PidUpdateQuestion, PidUpdateTitle, Answer::Cancel);
    EXPECT_FALSE(controller_.UpdateSettingScreen());
    EXPECT_FALSE(view_.closed);
    EXPECT_EQ(screen_.sends, 0);
    // Cancel writes nothing, sends nothing and keeps the earlier file.
    EXPECT_EQ(FileBytes(), QByteArray("  1.  old\r\n"));
}

TEST_F(PidWindow, UpdateNoClosesWithoutWritingAndStillAsksToSend)
{
    WriteFile("  1.  old\r\n");
    state_.UnitSettings.RegValues[10] = 700;   // not the user's own gains: nothing is sent
    controller_.Load();
    AddFirstRecord();
    ScriptedAnswerer boxes;
    boxes.expect(PidUpdateQuestion, PidUpdateTitle, Answer::No);
    boxes.expect(PidSendQuestion, PidProgramTitle, Answer::Yes);
    EXPECT_TRUE(controller_.UpdateSettingScreen());
    EXPECT_TRUE(view_.closed);
    EXPECT_EQ(screen_.sends, 0);
    // With 700 in register value 10, Yes to send neither sends nor activates a box (activeBox
    // stays -1).
    EXPECT_EQ(screen_.activeBox, -1);
    EXPECT_EQ(FileBytes(), QByteArray("  1.  old\r\n"));
}

TEST_F(PidWindow, UpdateRefusesGainsOutsideTheScreensRanges)
{
    struct Case {
        std::array<QString, 4> gains;
        const char* message;
    };
    // KP past 1000, Ki past 2000, a negative Kd and Kg past 4.5 are each refused with a warning,
    // and no box changes.
    const Case cases[] = {
        {{"1200", "167", "59", "1"}, "out of range 1"},
        {{"188", "2001", "59", "1"}, "out of range 2"},
        {{"188", "167", "-1", "1"}, "out of range 3"},
        {{"188", "167", "59", "5"}, "out of range 4"},
    };
    for (const Case& c : cases) {
        controller_.Load();
        view_.gains = c.gains;
        const auto before = screen_.boxes;
        ScriptedAnswerer boxes;
        boxes.expect(QString::fromUtf8(c.message), GainRangeErrorTitle);
        EXPECT_FALSE(controller_.UpdateSettingScreen());
        EXPECT_EQ(screen_.boxes, before) << c.message;
        EXPECT_FALSE(view_.closed);
        EXPECT_EQ(boxes.last().icon, tarn::ui::Icon::Warning);
    }
}

TEST_F(PidWindow, UpdateCopiesOnlyNumbers)
{
    controller_.Load();
    // " 250 " is trimmed and copied; "abc" and the empty Kd leave the screen's 20.00 and 30.00 in
    // boxes 2 and 3.
    SetGains(QStringLiteral(" 250 "), QStringLiteral("abc"), QString(), QStringLiteral("2"));
    ScriptedAnswerer boxes;
    boxes.expect(PidUpdateQuestion, PidUpdateTitle, Answer::No);
    boxes.expect(PidSendQuestion, PidProgramTitle, Answer::No);
    controller_.UpdateSettingScreen();
    EXPECT_EQ(screen_.boxes[1], QStringLiteral("250"));
    EXPECT_EQ(screen_.boxes[2], QStringLiteral("20.00"));
    EXPECT_EQ(screen_.boxes[3], QStringLiteral("30.00"));
    EXPECT_EQ(screen_.boxes[4], QStringLiteral("2"));
}

TEST_F(PidWindow, UpdateReportsAFailedSave)
{
    // A file where the folder should be: the list cannot be written.
    const QString common = QFileInfo(pidListFolder()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(common).absolutePath()));
    // The folder above the list's folder is replaced by a plain file, so the list can be neither
    // read nor written.
    QDir(common).removeRecursively();
    QFile blocker(common);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    {
        // Nor read: said as such, not taken for a missing list.
        ScriptedAnswerer boxes;
        boxes.expect(PidListUnreadableText.arg(PidListReadPath(), QStringLiteral("Tallis: it is not a folder")),
                     PidProgramTitle);
        controller_.Load();
    }
    AddFirstRecord();
    ScriptedAnswerer boxes;
    boxes.expect(PidUpdateQuestion, PidUpdateTitle, Answer::Yes);
    // A failed save is reported, the send question still follows and the update still returns
    // true.
    boxes.expect(PidSaveErrorText, PidSaveErrorTitle);
    boxes.expect(PidSendQuestion, PidProgramTitle, Answer::No);
    EXPECT_TRUE(controller_.UpdateSettingScreen());
}

} // namespace
} // namespace tarn::screens::pid
