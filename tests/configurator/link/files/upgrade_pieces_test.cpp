// The pieces of the upgrade backup that need no regulator: the line forms, the firmware
// number, the backup file's format and the settings-error window.
#include "configurator/link/files/saved_settings_exchange.h"
#include "configurator/link/files/settings_error_window.h"
#include "configurator/link/files/upgrade_backup_file.h"

#include <QLabel>
#include <QTimeZone>

#include <string>

#include <gtest/gtest.h>

using namespace tarn::link;

namespace {

// The regulator's upgrade forms are compared character for character: the SYS read line carries
// two blanks before its item number while CNF and CAL carry one, so formatting of one group cannot
// be shared blindly with the others.
TEST(UpgradeLines, ReadAndEditLinesHaveTheRegulatorsUpgradeForms)
{
    EXPECT_EQ(SavedReadLine(SettingGroup::Cnf, 5), QStringLiteral("READ CNF 5="));
    EXPECT_EQ(SavedReadLine(SettingGroup::Sys, 5), QStringLiteral("READ SYS  5="));
    EXPECT_EQ(SavedReadLine(SettingGroup::Calib, 20), QStringLiteral("READ CAL 20="));
    struct Case {
        SettingGroup group;
        int item;
        float value;
        const char* line;
    };
    // Values are written without trailing zeros or a decimal point when whole: 1200 becomes
    // "=1200", 0 becomes "=0", and 2109382 fits exactly in a float (below 2^24) so it prints as an
    // integer.
    const QList<Case> cases{
        {SettingGroup::Cnf, 11, 1200, "EDIT CNF 11 =1200"},
        {SettingGroup::Calib, 2, 543.6F, "EDIT CAL 2 =543.6"},
        {SettingGroup::Reg, 9, 2109382, "EDIT REG 9 =2109382"},
        {SettingGroup::Set, 10, -0.5F, "EDIT SET 10 =-0.5"},
        {SettingGroup::Vpf, 6, 0, "EDIT VPF 6 =0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SavedEditLine(c.group, c.item, c.value), QString::fromLatin1(c.line));
}

// The number is taken only from a point at or after the tenth character followed by two digits. In
// " 1.06.02 PC.17" the tenth character is 'P', so the points of "1.06.02" are passed over and
// ".17" gives 17. Anything else gives 0.
TEST(UpgradeLines, TheFirmwareNumberFollowsThePointFromTheTenthCharacterOn)
{
    struct Case {
        const char* kept;
        qint16 number;
    };
    const QList<Case> cases{
        {" 1.06.02 PC.01\r", 1},
        {" 1.06.02 PC.17\r", 17},
        {" 1.06.02 PC01\r\n", 0}, // no point at or after the 10th character
        {" 1.06.02 PC.x1", 0},    // not two digits
        {" 1.06.02 PC.", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirmwareVersionNumberFrom(QString::fromLatin1(c.kept)), c.number) << c.kept;
}

// Builds a backup whose records hold distinct, sign-alternating values and whose items 3, 6, 9 and
// so on are marked unread, so both read marks must survive a round trip.
UpgradeBackup SampleBackup()
{
    UpgradeBackup b;
    InitSavedSettingsBounds(b.saved);
    b.read.reset(b.saved);
    b.commPort = 7;
    b.unitIsModelA = true;
    b.firmwareVersion = 12;
    b.unit = UpgradeUnit{QStringLiteral("Tarn Q750-A"), QStringLiteral("Q750-200"), QStringLiteral("1.07.00 PC.12")};
    // A whole-second UTC time, which the file writes as "taken=2026-03-14T09:26:53Z", the text the
    // damaged-file cases below replace.
    b.taken = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53), QTimeZone::utc());
    float v = -3.25F;
    for (int g = 1; g <= SettingGroupCount; ++g) {
        for (int item = 1; item <= int(b.saved.records(SettingGroup(g)).size()); ++item) {
            b.saved.record(SettingGroup(g), item)->Value = v;
            b.read.mark(SettingGroup(g), item, item % 3 != 0);
            // From -3.25 the next values are 4.975 and then -7.3625, each about 1.5 times the last
            // with the sign flipped.
            v = v * -1.5F + 0.1F;
            // Without this reset the values would grow by half each step across every record; once
            // past 1e6 they start again at 543.6.
            if (std::abs(v) > 1e6F)
                v = 543.6F;
        }
    }
    return b;
}

TEST(UpgradeBackupFile, EveryRecordAndItsReadMarkComeBack)
{
    const UpgradeBackup written = SampleBackup();
    QString error;
    const std::optional<UpgradeBackup> back = ParseUpgradeBackup(FormatUpgradeBackup(written), &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->commPort, 7);
    EXPECT_TRUE(back->unitIsModelA);
    EXPECT_EQ(back->firmwareVersion, 12);
    EXPECT_EQ(back->unit, written.unit);
    EXPECT_EQ(back->taken, written.taken);
    for (int g = 1; g <= SettingGroupCount; ++g) {
        const SettingGroup group = SettingGroup(g);
        for (int item = 1; item <= int(written.saved.records(group).size()); ++item) {
            EXPECT_EQ(back->saved.records(group)[std::size_t(item - 1)].Value,
                      written.saved.records(group)[std::size_t(item - 1)].Value);
            EXPECT_EQ(back->read.wasRead(group, item), written.read.wasRead(group, item));
            // Besides the value and the read mark, each record's High bound must come back
            // unchanged.
            EXPECT_EQ(back->saved.records(group)[std::size_t(item - 1)].High,
                      written.saved.records(group)[std::size_t(item - 1)].High);
        }
    }
}

// A file of the first format, which did not name the unit, is still read: the kept
// backup it holds is then treated as one of an unknown unit.
TEST(UpgradeBackupFile, AFileOfTheFirstFormatIsReadWithoutAUnit)
{
    UpgradeBackup first = SampleBackup();
    // With no unit named, the formatter writes the first format: header "backup 1" followed
    // directly by port, model-a and firmware, with no unit or time lines.
    first.unit.reset();
    const QByteArray bytes = FormatUpgradeBackup(first);
    ASSERT_TRUE(bytes.startsWith("TarnQ750 settings backup 1\r\nport=7\r\nmodel-a=1\r\nfirmware=12\r\nCNF 1="));
    QString error;
    const std::optional<UpgradeBackup> back = ParseUpgradeBackup(bytes, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_FALSE(back->unit);
    EXPECT_TRUE(back->unitIsModelA);
    // Without a unit, the shown name is built from the model-a flag alone.
    EXPECT_EQ(ShownBackupUnit(*back), QStringLiteral("a Tarn Q750-A unit the file does not name"));
}

// Each case must be refused outright with a non-empty error; no partial backup is returned.
TEST(UpgradeBackupFile, ADamagedFileIsRefusedWhole)
{
    const QByteArray good = FormatUpgradeBackup(SampleBackup());
    const auto replaced = [&](const char* from, const char* to) {
        QByteArray bytes = good;
        return bytes.replace(from, to);
    };
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const QList<Case> cases{
        {"empty", QByteArray()},
        {"cut mid-line", good.left(good.size() - 5)},
        {"a record missing", replaced("CNF 3=", "XXX 3=").replace("XXX 3=", "")},
        {"records swapped", replaced("CNF 1=", "CNF 9=")},
        {"a value that is no number", replaced("CNF 2=", "CNF 2=x")},
        {"not a number at all", replaced("CAL 20=", "CAL 20=nan ").replace("nan ", "nan")},
        {"port out of bounds", replaced("port=7", "port=0")},
        {"unknown read mark", replaced(" unread\r\n", " maybe\r\n")},
        {"another header", replaced("backup 2", "backup 3")},
        {"the unit not named", replaced("unit-model=Tarn Q750-A", "unit-model=")},
        {"a control character in the unit", replaced("style=Q750-200", "style=Q750\t200")},
        {"a blank around the unit", replaced("firmware=1.07.00 PC.12", "firmware=1.07.00 PC.12 ")},
        {"no time", replaced("taken=2026-03-14T09:26:53Z", "taken=yesterday")},
        {"a time of no day", replaced("taken=2026-03-14", "taken=2026-02-30")},
        {"the first format with a unit", replaced("backup 2", "backup 1")},
        {"LF line ends", QByteArray(good).replace("\r\n", "\n")},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(ParseUpgradeBackup(c.bytes, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

// The echoed command may be in either case. A missing Model, Style Number or Firmware VER line
// leaves that field empty, and isModelA follows the "-A" model name.
TEST(UpgradeUnitTest, TheIdentityReplyNamesTheUnit)
{
    struct Case {
        const char* name;
        std::string reply;
        UpgradeUnit unit;
        bool modelA;
    };
    const QList<Case> cases{
        {"the standard model",
         "gf-ver\r\nModel: Tarn Q750\r\nStyle Number: Q750-100\r\nFirmware VER 1.06.02 PC.01\r\nDSP VER 1.00\r\n"
         "Boot VER 1.00\r\nTarn Q750>",
         {"Tarn Q750", "Q750-100", "1.06.02 PC.01"}, false},
        {"the -A variant without a style line", "GF-VER\r\nModel: Tarn Q750-A\r\nFirmware VER 1.07.00 PC.02\r\n>",
         {"Tarn Q750-A", "", "1.07.00 PC.02"}, true},
        {"no model line", "gf-ver\r\nFirmware VER 1.06.02 PC.01\r\n>", {"", "", "1.06.02 PC.01"}, false},
        {"control characters and an overlong style",
         "Model: Tarn Q750\x01\r\nStyle Number: " + std::string(80, 'x') + "\r\n>",
         {"Tarn Q750", QString(64, QLatin1Char('x')), ""}, false},
    };
    for (const Case& c : cases) {
        const UpgradeUnit unit = ParseUpgradeUnit(QString::fromStdString(c.reply));
        // DescribeUnit appears only in the failure message here.
        EXPECT_EQ(unit, c.unit) << c.name << ": " << DescribeUnit(unit).toStdString();
        EXPECT_EQ(unit.isModelA(), c.modelA) << c.name;
    }
}

TEST(SettingsErrorWindowTest, ShowsItsCaptionAndEveryLine)
{
    SettingsErrorWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Error Uploading Firmware"));
    QStringList shown;
    // Labels are gathered in child order, so they must match TextLines in the same order.
    for (const QLabel* label : window.findChildren<QLabel*>())
        shown << label->text();
    EXPECT_EQ(shown, SettingsErrorWindow::TextLines());
    // The first line ends in a blank, so the labels are expected to join into running sentences.
    EXPECT_EQ(shown.value(0), QStringLiteral("There was an error while upgrading the firmware. Some settings of the "));
    EXPECT_EQ(shown.size(), 7);
}

} // namespace
