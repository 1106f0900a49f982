// The pieces of the upgrade backup that need no regulator: the line forms, the firmware
// number, the backup file's format and the settings-error window.
#include "configurator/link/files/saved_settings_exchange.h"
#include "configurator/link/files/settings_error_window.h"
#include "configurator/link/files/upgrade_backup_file.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace tarn::link;

namespace {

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

UpgradeBackup SampleBackup()
{
    UpgradeBackup b;
    InitSavedSettingsBounds(b.saved);
    b.read.reset(b.saved);
    b.commPort = 7;
    b.unitIsModelA = true;
    b.firmwareVersion = 12;
    float v = -3.25F;
    for (int g = 1; g <= SettingGroupCount; ++g) {
        for (int item = 1; item <= int(b.saved.records(SettingGroup(g)).size()); ++item) {
            b.saved.record(SettingGroup(g), item)->Value = v;
            b.read.mark(SettingGroup(g), item, item % 3 != 0);
            v = v * -1.5F + 0.1F;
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
    for (int g = 1; g <= SettingGroupCount; ++g) {
        const SettingGroup group = SettingGroup(g);
        for (int item = 1; item <= int(written.saved.records(group).size()); ++item) {
            EXPECT_EQ(back->saved.records(group)[std::size_t(item - 1)].Value,
                      written.saved.records(group)[std::size_t(item - 1)].Value);
            EXPECT_EQ(back->read.wasRead(group, item), written.read.wasRead(group, item));
            EXPECT_EQ(back->saved.records(group)[std::size_t(item - 1)].High,
                      written.saved.records(group)[std::size_t(item - 1)].High);
        }
    }
}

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
        {"another header", replaced("backup 1", "backup 2")},
        {"LF line ends", QByteArray(good).replace("\r\n", "\n")},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(ParseUpgradeBackup(c.bytes, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

TEST(SettingsErrorWindowTest, ShowsItsCaptionAndEveryLine)
{
    SettingsErrorWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Error Uploading Firmware"));
    QStringList shown;
    for (const QLabel* label : window.findChildren<QLabel*>())
        shown << label->text();
    EXPECT_EQ(shown, SettingsErrorWindow::TextLines());
    EXPECT_EQ(shown.value(0), QStringLiteral("There was an error while upgrading the firmware. Some settings of the "));
    EXPECT_EQ(shown.size(), 7);
}

} // namespace
