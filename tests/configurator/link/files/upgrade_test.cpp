// The settings backup before a firmware upgrade and the restore after it, against the
// simulated regulator: what is read, what is kept on disk, what is sent back, and how
// each failure stops or reports.
#include "configurator/link/files/file_texts.h"
#include "configurator/link/files/saved_settings_exchange.h"
#include "configurator/link/files/settings_upgrade.h"
#include "configurator/link/files/upgrade_backup_file.h"
#include "configurator/link/link_state.h"
#include "platform/files/below_folder.h"
#include "platform/files/whole_file.h"
#include "platform/serial/port_lock.h"
#include "tests/support/local_user.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/link/files/support/upgrade_fixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarn::link;
using tarn::ui::ScriptedAnswerer;

namespace {

using Upgrade = tarn::link::test::UpgradeTest;

struct SimItem {
    const char* group;
    int item;
    qint32 value;
};

// User settings away from their defaults (all restored items, in range) and a
// calibration unlike the factory one.
const QList<SimItem> UserSettings{
    {"cnf", 2, 0},     {"cnf", 5, -4321}, {"cnf", 11, 4160},  {"cnf", 14, 14000}, {"cnf", 17, 250},
    {"sys", 5, 1},     {"sys", 8, 77},    {"sys", 16, 1},     {"set", 2, 4160},   {"set", 10, -250},
    {"cnt", 3, 11000}, {"cnt", 7, 1400000}, {"cnt", 16, 2500}, {"lim", 2, 6400},  {"lim", 6, 99000},
    {"reg", 5, 199000}, {"reg", 7, -99000}, {"reg", 12, 1499}, {"prt", 6, 3},     {"prt", 12, 106},
    {"vpf", 9, 4242},
};

void applyUserSettings(tarn::test::RegSim& sim)
{
    for (const SimItem& s : UserSettings)
        ASSERT_TRUE(sim.setItem(QString::fromLatin1(s.group), s.item, s.value, true)) << s.group << s.item;
    // In range, and none equal to its factory value.
    const QList<qint32> calibration{55,  600, 545, 655, 105000, 700, 800, 200, 1400, 950,
                                    -399, 399, -1,  1,   10,     -10, 300, -300, 3399, -29};
    for (int item = 1; item <= 20; ++item)
        ASSERT_TRUE(sim.setItem(QStringLiteral("Calib"), item, calibration[item - 1], true));
}

TEST_F(Upgrade, BackupFactoryResetAndRestoreBringBackSettingsAndCalibration)
{
    startSim();
    applyUserSettings(*sim);
    const QStringList before = simState();

    {
        ScriptedAnswerer boxes;
        ASSERT_TRUE(BackupSettingsBeforeUpgrade(context()));
    }
    EXPECT_TRUE(parts->upgrade.IdentityConfirmed);
    EXPECT_FALSE(parts->upgrade.CalibrationOutOfRange);
    EXPECT_FALSE(parts->state.CommPortOpen);
    EXPECT_FALSE(parts->connection.UpgradeMode);
    EXPECT_EQ(parts->upgrade.FirmwareVersionBefore, 1); // "1.06.02 PC.01"

    // The file holds every value read, each marked as read, as the regulator has it.
    QString error;
    const std::optional<UpgradeBackup> onDisk = LoadUpgradeBackup(backupPath(), &error);
    ASSERT_TRUE(onDisk) << error.toStdString();
    EXPECT_EQ(onDisk->commPort, sim->port());
    for (int g = 1; g <= SettingGroupCount; ++g) {
        const SettingGroup group = SettingGroup(g);
        for (int item = 1; item <= int(onDisk->saved.records(group).size()); ++item) {
            const bool skipped = group == SettingGroup::Set && IsSkippedSetItem(item);
            EXPECT_EQ(onDisk->read.wasRead(group, item), !skipped) << SavedRecordName(group, item).toStdString();
            if (!skipped) {
                EXPECT_EQ(onDisk->saved.records(group)[std::size_t(item - 1)].Value,
                          float(*sim->item(GroupWord(group), item)))
                    << SavedRecordName(group, item).toStdString();
            }
        }
    }

    // The loader erases everything; the program is started anew before the restore.
    factoryReset();
    ASSERT_NE(simState(), before);
    restartProgram();
    {
        ScriptedAnswerer boxes;
        EXPECT_TRUE(RestoreSettingsAfterUpgrade(context()));
    }
    EXPECT_EQ(simState(), before);
    EXPECT_FALSE(QFile::exists(backupPath())) << "removed once the restore succeeded";
    EXPECT_FALSE(parts->state.CommPortOpen);
}

TEST_F(Upgrade, TheLinesKeepTheRegulatorsUpgradeForms)
{
    startSim();
    {
        ScriptedAnswerer boxes;
        ASSERT_TRUE(BackupSettingsBeforeUpgrade(context()));
        ASSERT_TRUE(RestoreSettingsAfterUpgrade(context()));
    }
    const QStringList heard = heardLines();
    for (const char* line : {"GF-VER", "gf-ver", "READ CNF 5=", "READ SYS  5=", "READ CAL 20=", "READ PRT 19=",
                             "DEFAULT ALL", "SAVE ALL", "EDIT CNF 11 =1200", "EDIT CAL 10 =1000", "EDIT SET 14 =1000"})
        EXPECT_TRUE(heard.contains(QString::fromLatin1(line))) << line;
    for (const char* never : {"READ SET 5=", "READ SET 17=", "EDIT CNF 1 =0", "EDIT SET 5 =1"})
        EXPECT_FALSE(heard.contains(QString::fromLatin1(never))) << never;
}

TEST_F(Upgrade, ACalibrationValueOutOfRangeStopsBeforeTheLoader)
{
    startSim();
    ASSERT_TRUE(sim->setItem(QStringLiteral("Calib"), 2, 700, true)); // above 664.4
    {
        ScriptedAnswerer boxes;
        EXPECT_FALSE(BackupSettingsBeforeUpgrade(context()));
    }
    EXPECT_TRUE(parts->upgrade.CalibrationOutOfRange);
    EXPECT_EQ(dialogs->settingsErrors, 1);
    EXPECT_FALSE(QFile::exists(backupPath()));
    // Read twice before it counts.
    EXPECT_EQ(heardLines().count(QStringLiteral("READ CAL 2=")), 2);
}

TEST_F(Upgrade, AUserSettingOutOfRangeRestoresOnlyTheCalibration)
{
    startSim();
    ASSERT_TRUE(sim->setItem(QStringLiteral("cnf"), 11, 7000, true)); // above 6000
    ASSERT_TRUE(sim->setItem(QStringLiteral("reg"), 5, 150000, true));
    ASSERT_TRUE(sim->setItem(QStringLiteral("Calib"), 3, 555, true));
    {
        ScriptedAnswerer boxes;
        ASSERT_TRUE(BackupSettingsBeforeUpgrade(context()));
    }
    EXPECT_TRUE(parts->upgrade.UserSettingsOutOfRange);
    factoryReset();
    const qsizetype heardBefore = heardLines().size();
    {
        ScriptedAnswerer boxes;
        boxes.expect(file_text::UserSettingsOutOfRange, file_text::UserSettingsOutOfRangeTitle);
        EXPECT_TRUE(RestoreSettingsAfterUpgrade(context()));
    }
    EXPECT_EQ(sim->item(QStringLiteral("Calib"), 3), 555);
    EXPECT_EQ(sim->item(QStringLiteral("reg"), 5), 136959) << "no user group is sent back";
    const QStringList restoreLines = heardLines().mid(heardBefore);
    EXPECT_EQ(restoreLines.filter(QStringLiteral("EDIT CAL ")).size(), 20);
    EXPECT_TRUE(restoreLines.filter(QStringLiteral("EDIT CNF")).isEmpty());
    EXPECT_EQ(restoreLines.count(QStringLiteral("SAVE ALL")), 2);
}

TEST_F(Upgrade, ABackupThatMetTimeOutsStopsWithAMessage)
{
    startSim({QStringLiteral("mode=silent;match=READ PRT*")});
    {
        ScriptedAnswerer boxes;
        // prt 1 unanswered twice, prt 2 once more to the third time-out in a row: the
        // pass ends there, and prt, vpf and the calibration stay unread.
        boxes.expect(file_text::BackupIncomplete.arg(19 + 9 + 20), file_text::UpgradeTitle);
        EXPECT_FALSE(BackupSettingsBeforeUpgrade(context()));
    }
    EXPECT_FALSE(QFile::exists(backupPath()));
    EXPECT_FALSE(parts->upgrade.RecordRead.wasRead(SettingGroup::Prt, 1));
    EXPECT_TRUE(parts->upgrade.RecordRead.wasRead(SettingGroup::Reg, 12));
    EXPECT_FALSE(parts->state.CommPortOpen);
}

TEST_F(Upgrade, CancelInThePortDialogTouchesNothing)
{
    startSim();
    dialogs->cancel = true;
    {
        ScriptedAnswerer boxes;
        EXPECT_FALSE(BackupSettingsBeforeUpgrade(context()));
        EXPECT_FALSE(RestoreSettingsAfterUpgrade(context()));
    }
    EXPECT_EQ(dialogs->portDialogs, 1);
    EXPECT_TRUE(heardLines().isEmpty());
    EXPECT_FALSE(QFile::exists(backupPath()));
}

TEST_F(Upgrade, AFailedReopenKeepsTheBackupForALaterRestore)
{
    startSim();
    applyUserSettings(*sim);
    const QStringList before = simState();
    {
        ScriptedAnswerer boxes;
        ASSERT_TRUE(BackupSettingsBeforeUpgrade(context()));
    }
    // The regulator is gone when the restore runs.
    sim->stop();
    {
        ScriptedAnswerer boxes;
        boxes.expect(file_text::PortInUse, file_text::CommunicationErrorTitle);
        boxes.expect(file_text::RestoreNotDone.arg(QDir::toNativeSeparators(backupPath())), file_text::RestoreTitle);
        EXPECT_FALSE(RestoreSettingsAfterUpgrade(context()));
    }
    ASSERT_TRUE(QFile::exists(backupPath()));

    // Back after the loader's factory reset: the kept backup is what is restored.
    startSim();
    factoryReset();
    restartProgram();
    {
        ScriptedAnswerer boxes;
        EXPECT_TRUE(RestoreSettingsAfterUpgrade(context()));
    }
    EXPECT_EQ(simState(), before);
    EXPECT_FALSE(QFile::exists(backupPath()));
}

TEST_F(Upgrade, ARestoreThatIsRefusedReportsWhatItCouldNotRestore)
{
    startSim();
    applyUserSettings(*sim);
    {
        ScriptedAnswerer boxes;
        ASSERT_TRUE(BackupSettingsBeforeUpgrade(context()));
    }
    factoryReset();
    ASSERT_TRUE(sim->setFault(QStringLiteral("mode=reject;match=EDIT CAL 7 *")));
    ASSERT_TRUE(sim->setItemLimits(QStringLiteral("cnf"), 14, std::nullopt, 9000)); // clamps 14000
    {
        ScriptedAnswerer boxes;
        boxes.expect(file_text::RestoreIncomplete.arg(QStringLiteral("CNF 14, CAL 7"),
                                                      QDir::toNativeSeparators(backupPath())),
                     file_text::RestoreTitle);
        EXPECT_FALSE(RestoreSettingsAfterUpgrade(context()));
    }
    EXPECT_TRUE(QFile::exists(backupPath())) << "kept for another try";

    // A later try, with the regulator taking everything, restores from the kept file.
    ASSERT_TRUE(sim->clearFaults());
    ASSERT_TRUE(sim->setItemLimits(QStringLiteral("cnf"), 14, std::nullopt, std::nullopt));
    restartProgram();
    {
        ScriptedAnswerer boxes;
        EXPECT_TRUE(RestoreSettingsAfterUpgrade(context()));
    }
    EXPECT_EQ(sim->item(QStringLiteral("Calib"), 7), 800);
    EXPECT_EQ(sim->item(QStringLiteral("cnf"), 14), 14000);
}

TEST_F(Upgrade, AnEarlierBackupNotYetRestoredIsNotOverwritten)
{
    startSim();
    applyUserSettings(*sim);
    {
        ScriptedAnswerer boxes;
        ASSERT_TRUE(BackupSettingsBeforeUpgrade(context()));
    }
    const QByteArray kept = [&] {
        QFile f(backupPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    factoryReset(); // as a failed restore would leave the regulator
    const std::optional<UpgradeBackup> earlier = LoadUpgradeBackup(backupPath());
    ASSERT_TRUE(earlier);
    {
        ScriptedAnswerer boxes;
        boxes.expect(file_text::KeptBackupQuestion.arg(QDir::toNativeSeparators(backupPath()), ShownBackupTime(*earlier),
                                                       ShownBackupUnit(*earlier), ShownBackupUnit(*earlier),
                                                       file_text::KeptBackupSameUnit),
                     file_text::UpgradeTitle, tarn::ui::Answer::Yes);
        EXPECT_TRUE(BackupSettingsBeforeUpgrade(context()));
    }
    QFile f(backupPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kept);
}

TEST_F(Upgrade, ADamagedBackupFileSendsNothing)
{
    startSim();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(backupPath()).absolutePath()));
    QFile f(backupPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("TarnQ750 settings backup 1\r\nport=4\r\n");
    f.close();
    {
        ScriptedAnswerer boxes;
        boxes.expect(file_text::BackupUnreadable.arg(QDir::toNativeSeparators(backupPath()),
                                                     QStringLiteral("it has 2 lines instead of 141")),
                     file_text::RestoreTitle);
        EXPECT_FALSE(RestoreSettingsAfterUpgrade(context()));
    }
    EXPECT_TRUE(heardLines().isEmpty());
    EXPECT_TRUE(QFile::exists(backupPath()));
}

// What a crash, a full disk or another program may have left at the backup's name.
struct Leftover {
    const char* name;
    std::function<void(const QString& path)> plant;
    QString unreadable; // why the backup cannot be read
    mode_t type;        // what it still is once set aside
};

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An earlier backup that cannot be read restores nothing: the values just read become
// the backup, the leftover is kept beside it, and the restore after the loader brings
// the user's settings back.
TEST_F(Upgrade, AnUnreadableEarlierBackupMakesWayForTheValuesJustRead)
{
    const QByteArray cut = "TarnQ750 settings backup 1\r\nport=4\r\n";
    const QList<Leftover> leftovers{
        {"a damaged leftover", [&](const QString& path) { writeBytes(path, cut); },
         QStringLiteral("it has 2 lines instead of 141"), S_IFREG},
        {"a pipe",
         [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         tarn::files::NotARegularFileText(), S_IFIFO},
    };
    startSim();
    applyUserSettings(*sim);
    const QStringList before = simState();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(backupPath()).absolutePath()));
    const QString aside = QFileInfo(backupPath()).absolutePath() + QStringLiteral("/UpgradeBackup.unreadable-1.txt");

    for (const Leftover& leftover : leftovers) {
        SCOPED_TRACE(leftover.name);
        restartProgram();
        leftover.plant(backupPath());
        {
            ScriptedAnswerer boxes;
            boxes.expect(file_text::EarlierBackupSetAside.arg(QDir::toNativeSeparators(backupPath()),
                                                              leftover.unreadable, QDir::toNativeSeparators(aside)),
                         file_text::UpgradeTitle);
            ASSERT_TRUE(BackupSettingsBeforeUpgrade(context()));
        }
        QString error;
        ASSERT_TRUE(LoadUpgradeBackup(backupPath(), &error)) << error.toStdString();
        struct stat kept {};
        ASSERT_EQ(::lstat(QFile::encodeName(aside).constData(), &kept), 0);
        EXPECT_EQ(kept.st_mode & S_IFMT, leftover.type);
        if (leftover.type == S_IFREG) {
            EXPECT_EQ(readBytes(aside), cut);
        }

        factoryReset();
        restartProgram();
        {
            ScriptedAnswerer boxes;
            EXPECT_TRUE(RestoreSettingsAfterUpgrade(context()));
        }
        EXPECT_EQ(simState(), before);
        EXPECT_FALSE(QFile::exists(backupPath()));
        ASSERT_TRUE(QFile::remove(aside));
    }
}

// What an earlier upgrade may have left, and what the engineer answers for it.
enum class KeptOutcome {
    SetAsideAsOtherUnit, // told, never asked: the values just read are the backup
    AskedYes,            // the earlier backup is restored after this upgrade
    AskedNo,             // set aside, the values just read are the backup
};

struct KeptCase {
    const char* id;
    const char* keptModel;   // the unit the earlier backup was read from ("": the simulator's own)
    bool firstFormat;        // rewritten as the first format left it: no unit, no time
    bool keptNamesCom2;      // it names COM2, where another unit answers
    const char* unitVersion; // the firmware of the unit attached now ("": as the earlier one's)
    bool unitAtDefaults;     // as the loader leaves a unit; otherwise with values of its own
    bool namesItselfAsKept;  // the question says it is the same unit, not one at defaults
    KeptOutcome outcome;
};

// Rewrites the backup at `path` line by line.
void rewriteBackup(const QString& path, const std::function<void(QStringList&)>& change)
{
    QStringList lines = QString::fromLatin1(readBytes(path)).split(QStringLiteral("\r\n"));
    change(lines);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(lines.join(QStringLiteral("\r\n")).toLatin1());
}

const KeptCase KeptCases[]{
    {"AnotherModelWithValuesOfItsOwn", "Tarn Q750-A", false, false, "", false, false,
     KeptOutcome::SetAsideAsOtherUnit},
    {"AnotherModelAtTheLoadersDefaults", "Tarn Q750-A", false, false, "", true, false,
     KeptOutcome::SetAsideAsOtherUnit},
    {"TheSameUnitAfterAnUpgradeCutOff", "", false, false, "", true, true, KeptOutcome::AskedYes},
    {"TheSameModelAtDefaultsWithNewFirmwareDeclined", "", false, false, "1.07.00 PC.02", true, false,
     KeptOutcome::AskedNo},
    {"TheSameUnitWithTheFileNamingCom2", "", false, true, "", true, true, KeptOutcome::AskedYes},
    {"AFirstFormatFileAndAUnitWithValuesOfItsOwn", "", true, false, "", false, false,
     KeptOutcome::SetAsideAsOtherUnit},
    {"AFirstFormatFileAndAUnitAtDefaults", "", true, false, "1.07.00 PC.02", true, false, KeptOutcome::AskedYes},
};

// A backup left by an upgrade that never reached its restore (the programs were killed)
// goes back only into the unit it was read from, only on the engineer's Yes, and only
// through the port chosen for this upgrade; any other unit keeps the values just read
// from it, and the earlier file is kept under a name of its own.
class KeptBackup : public Upgrade, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(KeptBackup, GoesBackOnlyIntoItsOwnUnitThroughTheChosenPort)
{
    const KeptCase& k = GetParam();
    const QString folder = QFileInfo(backupPath()).absolutePath();
    const QString shownPath = QDir::toNativeSeparators(backupPath());

    // The earlier upgrade: read, then killed before its restore.
    startSimAs(QString::fromLatin1(k.keptModel), {});
    applyUserSettings(*sim);
    ASSERT_TRUE(sim->setItem(QStringLiteral("set"), 2, 1300, true));
    ASSERT_TRUE(sim->setItem(QStringLiteral("cnt"), 3, 450, true));
    const QStringList keptState = simState();
    restartProgram();
    {
        ScriptedAnswerer boxes;
        ASSERT_TRUE(BackupSettingsBeforeUpgrade(context()));
    }
    if (k.firstFormat)
        rewriteBackup(backupPath(), [](QStringList& lines) {
            lines[0] = QStringLiteral("TarnQ750 settings backup 1");
            lines.remove(4, 4);
        });
    if (k.keptNamesCom2)
        rewriteBackup(backupPath(), [](QStringList& lines) { lines[1] = QStringLiteral("port=2"); });
    const QByteArray keptBytes = readBytes(backupPath());
    const std::optional<UpgradeBackup> kept = LoadUpgradeBackup(backupPath());
    ASSERT_TRUE(kept);

    // This upgrade, of the unit attached now, in a program started anew.
    startSimAs({}, QString::fromLatin1(k.unitVersion));
    if (k.unitAtDefaults) {
        factoryReset();
    } else {
        ASSERT_TRUE(sim->setItem(QStringLiteral("set"), 2, 1250, true));
        ASSERT_TRUE(sim->setItem(QStringLiteral("cnt"), 3, 350, true));
    }
    const QStringList unitState = simState();
    std::unique_ptr<tarn::test::RegSim> bystander;
    if (k.keptNamesCom2) {
        tarn::test::RegSimOptions onCom2;
        onCom2.port = 2;
        onCom2.baud = Baud;
        onCom2.root = root.path();
        bystander = std::make_unique<tarn::test::RegSim>(onCom2);
        ASSERT_TRUE(bystander->isRunning()) << bystander->errorText().toStdString();
    }
    const UpgradeUnit unitNow{QStringLiteral("Tarn Q750"), QStringLiteral("Q750-100"),
                              *k.unitVersion ? QString::fromLatin1(k.unitVersion) : QStringLiteral("1.06.02 PC.01")};
    restartProgram();
    {
        ScriptedAnswerer boxes;
        if (k.outcome == KeptOutcome::SetAsideAsOtherUnit) {
            boxes.expect(file_text::KeptBackupOfOtherUnit.arg(
                             shownPath, ShownBackupUnit(*kept), ShownBackupTime(*kept), DescribeUnit(unitNow),
                             QDir::toNativeSeparators(folder + QStringLiteral("/UpgradeBackup.other-unit-1.txt"))),
                         file_text::UpgradeTitle);
        } else {
            boxes.expect(file_text::KeptBackupQuestion.arg(shownPath, ShownBackupTime(*kept),
                                                           ShownBackupUnit(*kept), DescribeUnit(unitNow),
                                                           k.namesItselfAsKept ? file_text::KeptBackupSameUnit
                                                                               : file_text::KeptBackupUnitAtDefaults),
                         file_text::UpgradeTitle,
                         k.outcome == KeptOutcome::AskedYes ? tarn::ui::Answer::Yes : tarn::ui::Answer::No);
        }
        if (k.outcome == KeptOutcome::AskedNo)
            boxes.expect(file_text::KeptBackupNotRestored.arg(QDir::toNativeSeparators(
                             folder + QStringLiteral("/UpgradeBackup.not-restored-1.txt"))),
                         file_text::UpgradeTitle);
        ASSERT_TRUE(BackupSettingsBeforeUpgrade(context()));
    }
    const QStringList aside = QDir(folder).entryList({QStringLiteral("UpgradeBackup.*-1.txt")});
    if (k.outcome == KeptOutcome::AskedYes) {
        EXPECT_EQ(readBytes(backupPath()), keptBytes) << "kept as it was";
        EXPECT_TRUE(aside.isEmpty());
    } else {
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readBytes(folder + QLatin1Char('/') + aside[0]), keptBytes) << "kept under a name of its own";
    }

    // The loader, then the restore.
    factoryReset();
    const qsizetype heardBefore = heardLines().size();
    {
        ScriptedAnswerer boxes;
        EXPECT_TRUE(RestoreSettingsAfterUpgrade(context()));
    }
    const QStringList restoreLines = heardLines().mid(heardBefore);
    if (k.outcome == KeptOutcome::AskedYes) {
        EXPECT_EQ(simState(), keptState);
    } else {
        EXPECT_EQ(simState(), unitState) << "the unit's own values, as read before the upgrade";
        for (const char* never : {"EDIT SET 2 =1300", "EDIT CNT 3 =450"})
            EXPECT_FALSE(restoreLines.contains(QString::fromLatin1(never))) << never;
    }
    if (bystander) {
        EXPECT_TRUE(bystander->heardLines().isEmpty()) << "nothing went to the port the file names";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, KeptBackup, ::testing::ValuesIn(KeptCases),
                         [](const ::testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.id); });

// The unit on the chosen port is asked before anything is sent: a unit of another model
// than the backup's gets nothing, not even the reset to defaults, and the backup stays.
TEST_F(Upgrade, ARestoreSendsNothingToAUnitOfAnotherModel)
{
    startSim();
    applyUserSettings(*sim);
    {
        ScriptedAnswerer boxes;
        ASSERT_TRUE(BackupSettingsBeforeUpgrade(context()));
    }
    const std::optional<UpgradeBackup> backup = LoadUpgradeBackup(backupPath());
    ASSERT_TRUE(backup);
    // Another unit is cabled to the port while the loader runs.
    startSimAs(QStringLiteral("Tarn Q750-A"), {});
    const QStringList before = simState();
    const UpgradeUnit other{QStringLiteral("Tarn Q750-A"), QStringLiteral("Q750-100"), QStringLiteral("1.06.02 PC.01")};
    {
        ScriptedAnswerer boxes;
        boxes.expect(file_text::RestoreOtherUnit.arg(sim->port())
                         .arg(DescribeUnit(other), ShownBackupUnit(*backup), QDir::toNativeSeparators(backupPath())),
                     file_text::RestoreTitle);
        EXPECT_FALSE(RestoreSettingsAfterUpgrade(context()));
    }
    EXPECT_EQ(simState(), before);
    EXPECT_EQ(heardLines().filter(QRegularExpression(QStringLiteral("^(EDIT|DEFAULT|SAVE)"))), QStringList());
    EXPECT_TRUE(QFile::exists(backupPath()));
    EXPECT_FALSE(parts->state.CommPortOpen);
}

// The link of a simulator that was killed may lead to another program's terminal now:
// the upgrade refuses the port with the reason, and nothing is read or started.
TEST_F(Upgrade, TheLinkOfAKilledSimulatorIsRefusedWithItsReason)
{
    startSim();
    const QString link = sim->devicePath();
    ASSERT_EQ(::kill(pid_t(sim->processId()), SIGKILL), 0);
    sim->stop();
    ASSERT_TRUE(QFileInfo(link).isSymLink()) << "a killed simulator leaves its link";
    {
        ScriptedAnswerer boxes;
        boxes.expect(QStringLiteral("COM4: the regulator simulator that made %1 has ended; start it again, or remove "
                                    "the link.")
                         .arg(link),
                     file_text::CommunicationErrorTitle);
        EXPECT_FALSE(BackupSettingsBeforeUpgrade(context()));
    }
    EXPECT_FALSE(parts->upgrade.IdentityConfirmed);
    EXPECT_FALSE(QFile::exists(backupPath()));
}

// Another account's link at the backup's name is neither followed nor moved: the
// loader is not started, so the regulator keeps the settings.
TEST_F(Upgrade, AnotherAccountsLinkAtTheBackupStopsTheUpgrade)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second account needs root";
    const tarn::testing::LocalUser owner(QStringLiteral("u"));
    if (!owner.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    startSim();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(backupPath()).absolutePath()));
    const QString target = root.filePath(QStringLiteral("elsewhere.txt"));
    writeBytes(target, "kept as it is");
    const QByteArray link = QFile::encodeName(backupPath());
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), link.constData()), 0);
    ASSERT_EQ(::lchown(link.constData(), owner.uid(), owner.gid()), 0);
    const QString refused = QStringLiteral("%1: %2").arg(QFileInfo(backupPath()).fileName(),
                                                         tarn::files::ForeignLinkText(owner.uid()));
    {
        ScriptedAnswerer boxes;
        boxes.expect(file_text::EarlierBackupInTheWay.arg(QDir::toNativeSeparators(backupPath()), refused,
                                                          QStringLiteral("%1: %2").arg(backupPath(),
                                                              tarn::files::ForeignLinkText(owner.uid()))),
                     file_text::UpgradeTitle);
        EXPECT_FALSE(BackupSettingsBeforeUpgrade(context()));
    }
    EXPECT_EQ(readBytes(target), "kept as it is");
    EXPECT_TRUE(QFileInfo(backupPath()).isSymLink());
    EXPECT_TRUE(QDir(QFileInfo(backupPath()).absolutePath()).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)
                    == QStringList{QStringLiteral("UpgradeBackup.txt")});
}

// The port's lock refused on the way is said as such, not as a regulator that did not
// answer; nothing is read and the loader is not started.
TEST_F(Upgrade, ARefusedLockFolderStopsTheBackupWithItsReason)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second account needs root";
    const tarn::testing::LocalUser owner(QStringLiteral("v"));
    if (!owner.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    startSim();
    const QString lockFolder = root.filePath(QStringLiteral("lock"));
    QDir(lockFolder).removeRecursively();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), lockFolder));
    ASSERT_EQ(::lchown(QFile::encodeName(lockFolder).constData(), owner.uid(), owner.gid()), 0);
    const QString lockFile = tarn::serial::PortLock::lockFilePath(QFileInfo(sim->devicePath()).canonicalFilePath());
    {
        ScriptedAnswerer boxes;
        boxes.expect(QStringLiteral("COM%1: cannot use the lock folder %2: %3.")
                         .arg(sim->port())
                         .arg(QFileInfo(lockFile).absolutePath(), tarn::files::ForeignLinkText(owner.uid())),
                     file_text::CommunicationErrorTitle);
        EXPECT_FALSE(BackupSettingsBeforeUpgrade(context()));
    }
    EXPECT_FALSE(parts->upgrade.IdentityConfirmed);
    EXPECT_TRUE(heardLines().isEmpty());
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty()) << "the link was not followed";
}

} // namespace
