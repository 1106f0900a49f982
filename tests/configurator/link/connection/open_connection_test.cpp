/*
 * Runs CommunicationsController against a simulated regulator on COM3 and checks the whole open
 * sequence. That sequence covers the raw probe, the fall back from 4800 to 9600 baud, the identity
 * and version queries, and the compatibility level taken from the version. It also checks each
 * failure path: a missing, locked, silent or foreign device. Recording views for the dialog,
 * window and screens capture every call the controller makes, and ScriptedAnswerer lists the boxes
 * each path must show. heard() returns the bytes the simulator received, so tests can check the
 * order and the count of commands.
 */
#include "configurator/link/connection/communications_controller.h"
#include "configurator/link/connection/connection_routines.h"
#include "configurator/link/connection/registry_store.h"
#include "platform/files/below_folder.h"
#include "platform/serial/port_lock.h"
#include "platform/ui/busy_pointer.h"
#include "tests/support/local_user.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/link/connection/support/connection_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tarn::link;
using connection_test::Connection;
using connection_test::RecordingCommunicationsView;
using tarn::ui::Answer;
using tarn::ui::ScriptedAnswerer;

namespace {

// The simulator's port number. Because list entries count from COM1, Load is expected to select
// entry SimPort - 1.
constexpr int SimPort = 3;

// Builds simulator options on SimPort. Faults holds rules, such as silence, delay or rejection,
// that apply to matching commands.
tarn::test::RegSimOptions simOptions(int baud = 4800, const QString& model = {}, const QString& version = {},
                                     QStringList faults = {})
{
    tarn::test::RegSimOptions options;
    options.port = SimPort;
    options.baud = baud;
    options.model = model;
    options.version = version;
    options.faults = std::move(faults);
    return options;
}

const QString CommError = QStringLiteral("Communication Error");
const QString CommClosed = QStringLiteral("Comm Closed");

class OpenTest : public ::testing::Test {
protected:
    // The stored port must point at the simulator before the controller is built, because Load
    // reads it back.
    void start(const tarn::test::RegSimOptions& options)
    {
        c = std::make_unique<Connection>(options);
        ASSERT_TRUE(c->sim.isRunning()) << c->sim.errorText().toStdString();
        SaveCommSetting(QStringLiteral("COM%1").arg(SimPort));
        controller = std::make_unique<CommunicationsController>(c->context(), view);
        controller->Load();
    }
    // The two calls that mark a finished open: the menus switched to connected, and the
    // simulator's version shown.
    bool connectedLook() const
    {
        return c->window.calls.contains(QStringLiteral("ApplyConnectionMenus(true)")) &&
               c->screens.calls.contains(QStringLiteral("ShowConnectedVersion(1.06.02)"));
    }

    std::unique_ptr<Connection> c;
    RecordingCommunicationsView view;
    std::unique_ptr<CommunicationsController> controller;
};

TEST_F(OpenTest, LoadSelectsTheStoredPortAndShowsTheStoredSettings)
{
    start(simOptions());
    // Settings stored in lower case come back split at the commas, with the parity upper-cased for
    // the view.
    SaveCommSetting(QStringLiteral("19200,e,8,2"));
    controller->Load();
    EXPECT_EQ(view.selectedEntry, SimPort - 1);
    EXPECT_EQ(view.settings, (QStringList{"19200", "E", "8", "2"}));
}

TEST_F(OpenTest, StoredPortBeyondTheListSelectsNoEntryButIsUsed)
{
    start(simOptions());
    // COM150 lies past the 99 list entries, so no entry is selected, but the port number is still
    // taken.
    SaveCommSetting(QStringLiteral("COM150"));
    controller->Load();
    EXPECT_EQ(view.selectedEntry, -1);
    EXPECT_EQ(controller->selectedPort(), 150);
}

TEST_F(OpenTest, ChoosingAPortStoresIt)
{
    start(simOptions());
    // Entry 6 is COM7. The choice is both stored and set on the port holder.
    controller->ChoosePort(6);
    EXPECT_EQ(LoadCommSetting(), QStringLiteral("COM7"));
    EXPECT_EQ(c->holder.port().commPort(), 7);
}

TEST_F(OpenTest, RegulatorAt4800IsFoundAndTheMainWindowConnects)
{
    start(simOptions());
    ScriptedAnswerer boxes;
    controller->Initialize();
    EXPECT_TRUE(c->link.CommPortOpen);
    EXPECT_TRUE(c->holder.isOpen());
    EXPECT_EQ(c->link.UnitBaud, QStringLiteral("4800"));
    EXPECT_EQ(view.baud, QStringLiteral("4800"));
    // unloaded counts how often the dialog was closed. A successful open closes it exactly once.
    EXPECT_EQ(view.unloaded, 1);
    EXPECT_EQ(c->link.UnitVersion[2], QStringLiteral("1.06.02"));
    EXPECT_EQ(c->connection.CompatibilityLevel, 1);
    EXPECT_FALSE(c->link.UnitIsModelA);
    EXPECT_EQ(c->connection.ModelLayoutPending, 35);
    EXPECT_TRUE(connectedLook());
    // The first screen is shown exactly once, not again for each step of the open.
    EXPECT_EQ(c->window.calls.filter(QStringLiteral("ShowScreen(0)")).size(), 1);
    EXPECT_FALSE(tarn::ui::BusyPointer::isBusy());
    // The probe went out raw, before the identity and version queries.
    const QByteArray heard = c->heard();
    EXPECT_TRUE(heard.startsWith("read cnf 1=\r")) << heard.constData();
    // GF-VER is the identity query and gf-ver the version query, and the identity query must go
    // out first.
    EXPECT_LT(heard.indexOf("GF-VER\r"), heard.indexOf("gf-ver\r"));
}

TEST_F(OpenTest, RegulatorAnsweringOnlyAt9600IsFoundAt9600)
{
    start(simOptions(9600));
    ScriptedAnswerer boxes;
    controller->Initialize();
    EXPECT_TRUE(c->link.CommPortOpen);
    EXPECT_EQ(c->link.UnitBaud, QStringLiteral("9600"));
    // After the fall back, the port itself runs at 9600 with no parity, 8 data bits and 1 stop
    // bit.
    EXPECT_EQ(c->holder.port().settings(), QStringLiteral("9600,N,8,1"));
    EXPECT_EQ(view.baud, QStringLiteral("9600"));
    EXPECT_TRUE(connectedLook());
    // The first probe went out at 4800 and was lost.
    bool droppedProbe = false;
    // A frame received at a baud the simulator was not listening on is logged as dropped.
    for (const tarn::test::WireEntry& e : c->sim.wireLog())
        droppedProbe = droppedProbe || (e.dir == QLatin1String("rx") && e.dropped && e.baud == 4800);
    EXPECT_TRUE(droppedProbe);
}

TEST_F(OpenTest, SilentRegulatorIsReportedAndThePortClosed)
{
    // The silent rule matches every command, so no probe is answered at either baud.
    start(simOptions(4800, {}, {}, {QStringLiteral("mode=silent;match=*")}));
    ScriptedAnswerer boxes;
    // Two boxes appear in order: first no response, then the port closed. Each box beeps.
    boxes.expect(ConnectionRoutines::NotRespondingText(), CommError);
    boxes.expect(ConnectionRoutines::TerminatedText(), CommClosed);
    controller->Initialize();
    EXPECT_FALSE(c->link.CommPortOpen);
    EXPECT_FALSE(c->holder.isOpen());
    EXPECT_EQ(view.unloaded, 0); // the dialog stays up for another port
    EXPECT_EQ(boxes.beeps(), 2);
    EXPECT_EQ(boxes.shown().at(0).icon, tarn::ui::Icon::Information);
    EXPECT_TRUE(c->window.calls.contains(QStringLiteral("ApplyConnectionMenus(false)")));
    // Once the port has closed, boot loading is enabled again.
    EXPECT_TRUE(c->window.calls.contains(QStringLiteral("SetBootLoadEnabled(true)")));
    EXPECT_FALSE(c->window.calls.contains(QStringLiteral("ApplyConnectionMenus(true)")));
    // The wait box has been hidden but keeps the caption it was given.
    EXPECT_EQ(c->waitBox.caption, QStringLiteral("Reading from TarnQ750"));
    EXPECT_FALSE(c->waitBox.visible);
}

TEST_F(OpenTest, PortWithoutDeviceIsReportedAndTheDialogStays)
{
    start(simOptions());
    controller->ChoosePort(8); // COM9: nothing behind it
    ScriptedAnswerer boxes;
    // A port that cannot be opened is reported with the port-in-use text.
    boxes.expect(CommunicationsController::PortInUseText(), CommError);
    controller->Initialize();
    EXPECT_FALSE(c->link.CommPortOpen);
    EXPECT_EQ(view.unloaded, 0);
    // The busy pointer is restored on this failure path as well.
    EXPECT_FALSE(tarn::ui::BusyPointer::isBusy());
}

// A lock that cannot be taken is no port in use: the box says why, and the port
// stays closed.
TEST_F(OpenTest, ARefusedLockFolderIsNamedNotTakenForAPortInUse)
{
    // Giving a link to another account needs root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second account needs root";
    const tarn::testing::LocalUser owner(QStringLiteral("k"));
    if (!owner.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    start(simOptions());
    // The lock folder is replaced by a link to an empty folder. lchown then gives the link itself,
    // not its target, to the other account.
    const QString lockFolder = c->sim.root() + QStringLiteral("/lock");
    QDir(lockFolder).removeRecursively();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), lockFolder));
    ASSERT_EQ(::lchown(QFile::encodeName(lockFolder).constData(), owner.uid(), owner.gid()), 0);
    // The lock file's path comes from the device's canonical path. The box names the lock file's
    // folder and the text for a link owned by that account.
    const QString lockFile = tarn::serial::PortLock::lockFilePath(QFileInfo(c->sim.devicePath()).canonicalFilePath());

    ScriptedAnswerer boxes;
    boxes.expect(QStringLiteral("COM%1: cannot use the lock folder %2: %3.")
                     .arg(SimPort)
                     .arg(QFileInfo(lockFile).absolutePath(), tarn::files::ForeignLinkText(owner.uid())),
                 CommError);
    controller->Initialize();
    EXPECT_FALSE(c->link.CommPortOpen);
    EXPECT_FALSE(c->holder.isOpen());
    EXPECT_EQ(view.unloaded, 0);
    // The target folder is still empty, so no lock file was written through the link.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty()) << "the link was not followed";
}

TEST_F(OpenTest, ForeignModelClosesOnYes)
{
    start(simOptions(4800, QStringLiteral("Other Regulator 9")));
    // The flag is set before the open so the test can show what the foreign-model answer does to
    // it.
    c->link.UnitIsModelA = true;
    ScriptedAnswerer boxes;
    boxes.expect(CommunicationsController::ForeignModelText(), QStringLiteral("Tarn-Q750"), Answer::Yes);
    boxes.expect(ConnectionRoutines::TerminatedText(), CommClosed);
    controller->Initialize();
    // The foreign-model question offers Yes and No and shows no icon.
    EXPECT_EQ(boxes.shown().at(0).buttons, tarn::ui::Buttons::YesNo);
    EXPECT_EQ(boxes.shown().at(0).icon, tarn::ui::Icon::None);
    EXPECT_FALSE(c->link.CommPortOpen);
    EXPECT_FALSE(c->holder.isOpen());
    EXPECT_EQ(view.unloaded, 1);
    // Before giving up, the identity query is sent twice, and the version query is never sent.
    EXPECT_EQ(c->heard().count("GF-VER\r"), 2); // asked once more before giving up
    EXPECT_FALSE(c->heard().contains("gf-ver\r"));
}

TEST_F(OpenTest, ForeignModelGoesOnOnNoAndKeepsTheModelFlags)
{
    start(simOptions(4800, QStringLiteral("Other Regulator 9")));
    c->link.UnitIsModelA = true;
    // On No the open goes on and neither model flag is touched, so 2 stays 2 rather than becoming
    // 35.
    c->connection.ModelLayoutPending = 2;
    ScriptedAnswerer boxes;
    boxes.expect(CommunicationsController::ForeignModelText(), QStringLiteral("Tarn-Q750"), Answer::No);
    controller->Initialize();
    EXPECT_TRUE(c->link.CommPortOpen);
    EXPECT_TRUE(c->link.UnitIsModelA);
    EXPECT_EQ(c->connection.ModelLayoutPending, 2);
    EXPECT_TRUE(connectedLook());
}

TEST_F(OpenTest, ModelAIdentitySetsTheModelAFlag)
{
    start(simOptions(4800, QStringLiteral("Tarn Q750-A")));
    ScriptedAnswerer boxes;
    controller->Initialize();
    EXPECT_TRUE(c->link.CommPortOpen);
    EXPECT_TRUE(c->link.UnitIsModelA);
    EXPECT_EQ(c->connection.ModelLayoutPending, 35);
}

// One row: the version text the simulator reports, the level expected from it, and whether the
// open is refused.
struct VersionCase {
    const char* version;
    int compatibility;
    bool refused;
};

class VersionTest : public OpenTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionTest, CompatibilityLevelDecidesTheOpen)
{
    const VersionCase& v = GetParam();
    start(simOptions(4800, {}, QString::fromLatin1(v.version)));
    // The level starts at 7 so that the "PCX03" row, which ends at 0, proves the level is cleared
    // before the read.
    c->connection.CompatibilityLevel = 7; // cleared before the read
    ScriptedAnswerer boxes;
    controller->Initialize();
    EXPECT_EQ(c->connection.CompatibilityLevel, v.compatibility);
    // Only the first seven characters are kept as the version; "1.06.02 PC.01" gives "1.06.02".
    EXPECT_EQ(c->link.UnitVersion[2], QString::fromLatin1(v.version).left(7));
    EXPECT_EQ(c->link.CommPortOpen, !v.refused);
    EXPECT_EQ(c->holder.isOpen(), !v.refused);
    EXPECT_EQ(view.unloaded, 1);
    const QString notice = QStringLiteral("ShowNewVersionFound(%1)").arg(c->link.UnitVersion[2]);
    // A refused version brings up the new-version notice instead of the connected menus.
    EXPECT_EQ(c->screens.calls.contains(notice), v.refused);
    EXPECT_EQ(c->window.calls.contains(QStringLiteral("ApplyConnectionMenus(true)")), !v.refused);
}

// The level is the number after "PC.". In this table, levels 1 and 2 open normally, while levels 3
// and 12 are refused after the port has been opened.
INSTANTIATE_TEST_SUITE_P(Table, VersionTest,
                         ::testing::Values(VersionCase{"1.06.02 PC.01", 1, false},
                                           VersionCase{"1.06.02 PC.02", 2, false},
                                           VersionCase{"1.07.00 PC.03", 3, true},
                                           VersionCase{"1.07.00 PC.12", 12, true},
                                           VersionCase{"1.07.00 PCX03", 0, false})); // no "." at 11

// In upgrade mode Initialize only sets the port number on the holder, clears UpgradeAborted and
// hides the dialog. Nothing is sent, and the port stays closed.
TEST_F(OpenTest, UpgradeModeOnlyHandsThePortOver)
{
    start(simOptions());
    c->connection.UpgradeMode = true;
    c->connection.UpgradeAborted = true;
    controller->Initialize();
    EXPECT_FALSE(c->connection.UpgradeAborted);
    EXPECT_EQ(c->holder.port().commPort(), SimPort);
    EXPECT_FALSE(c->holder.isOpen());
    EXPECT_EQ(view.hidden, 1);
    EXPECT_TRUE(c->heard().isEmpty());
}

// Cancel hides the dialog each time, but marks the upgrade aborted only in upgrade mode.
TEST_F(OpenTest, CancelReportsAnAbortedUpgradeOnlyInUpgradeMode)
{
    start(simOptions());
    controller->Cancel();
    EXPECT_FALSE(c->connection.UpgradeAborted);
    c->connection.UpgradeMode = true;
    controller->Cancel();
    EXPECT_TRUE(c->connection.UpgradeAborted);
    EXPECT_EQ(view.hidden, 2);
}

TEST_F(OpenTest, VersionQueryFailureIsShownAndTheOpenGoesOn)
{
    // Fault patterns ignore case: the first rule lets the identity query through, the
    // second refuses the version query and its retry.
    start(simOptions(4800, {}, {},
                     {QStringLiteral("mode=delay;ms=1;count=1;match=gf-ver"), QStringLiteral("mode=reject;match=gf-ver")}));
    c->link.UnitVersion[2] = QStringLiteral("old");
    ScriptedAnswerer boxes;
    // The rejected version query shows one box with the reply text, and the open continues.
    boxes.expect(QStringLiteral("Communications return: ERROR"), QStringLiteral("ERROR"));
    controller->Initialize();
    EXPECT_TRUE(c->link.CommPortOpen);
    // The failed read leaves the earlier version in place.
    EXPECT_EQ(c->link.UnitVersion[2], QStringLiteral("old"));
    EXPECT_EQ(c->heard().count("gf-ver\r"), 2); // one retry
}

TEST_F(OpenTest, CloseEndsMeteringAndTheConnection)
{
    start(simOptions());
    {
        ScriptedAnswerer boxes;
        controller->Initialize();
    }
    ASSERT_TRUE(c->link.CommPortOpen);
    // Metering and a step response are running on the analysis screen, so the close must stop
    // both.
    c->link.MeteringOn = true;
    c->link.StepResponseRunning = true;
    c->window.currentScreenTag = tarn::link::Screen::Analysis;
    // The window's calls are cleared so that the checks below see only what the close did.
    c->window.calls.clear();
    ScriptedAnswerer boxes;
    boxes.expect(ConnectionRoutines::TerminatedText(), CommClosed);
    ConnectionRoutines(c->context()).CloseCommunications();
    EXPECT_FALSE(c->link.CommPortOpen);
    EXPECT_FALSE(c->link.MeteringOn);
    EXPECT_FALSE(c->link.StepResponseRunning);
    EXPECT_FALSE(c->holder.isOpen());
    EXPECT_EQ(boxes.beeps(), 1);
    const QStringList& calls = c->window.calls;
    // The metering controls are disabled before metering is toggled off.
    EXPECT_LT(calls.indexOf(QStringLiteral("EnableMeteringControls(false)")), calls.indexOf(QStringLiteral("ToggleMetering")));
    EXPECT_TRUE(calls.contains(QStringLiteral("DisableAnalysisStatusLabels")));
    EXPECT_TRUE(calls.contains(QStringLiteral("SetMeteringEnableCaption(&Enable Metering)")));
    EXPECT_TRUE(calls.contains(QStringLiteral("ShowDisconnectedVersion")));
    // An exchange after the close sends nothing.
    EXPECT_EQ(c->exchange.SendCommand(QStringLiteral("STATUS"), QStringLiteral(">"), 200).result,
              tarn::link::ExchangeResult::ConnectionLost);
}

} // namespace
