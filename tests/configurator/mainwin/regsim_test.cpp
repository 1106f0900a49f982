/*
 * Runs the controller through RegsimParts, which connects it to a running sim that the tests
 * preset with setItem, setStatus and setFault; heard() returns the bytes the sim has received, so
 * tests can check the exact commands sent over the link. start() builds the parts, optionally with
 * a loader process, and calls Start; connect() then runs ConnectRs232 and requires the port to
 * open. The cases cover the settings read on connect, a wrong password, the close and exit
 * sequences with their EEPROM question, alarm polling and lamp colours, and an external loader run
 * from a shell script while the port is left alone.
 */
#include "configurator/link/settings_model.h"
#include "configurator/mainwin/loader_process.h"
#include "platform/registry/registry.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/mainwin/support/regsim_parts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tarn::mainwin;
using mainwin_test::RegsimParts;
using tarn::link::SettingGroup;
using tarn::ui::Answer;
using tarn::ui::ScriptedAnswerer;

namespace {

// Text and title of the notice shown once the connection has been closed.
const QString Terminated = QStringLiteral("TarnQ750 Communications terminated.");
const QString CommClosed = QStringLiteral("Comm Closed");

class RegsimTest : public ::testing::Test {
protected:
    void start(LoaderProcess* loader = nullptr)
    {
        // The parts are built here rather than in a constructor so a test can hand in its own
        // loader first.
        p = std::make_unique<RegsimParts>(loader);
        // Prints the sim's error text when it is not running.
        ASSERT_TRUE(p->sim.isRunning()) << p->sim.errorText().toStdString();
        p->controller->Start();
    }
    void connect()
    {
        ScriptedAnswerer boxes;
        p->controller->ConnectRs232();
        ASSERT_TRUE(p->link.CommPortOpen);
    }
    std::unique_ptr<RegsimParts> p;
};

TEST_F(RegsimTest, StartUpSendsNothing)
{
    // Start sends no bytes and leaves the port holder closed.
    start();
    EXPECT_TRUE(p->heard().isEmpty());
    EXPECT_FALSE(p->holder.isOpen());
}

TEST_F(RegsimTest, OpeningFromTheMenuWithThePasswordReadsAllSettings)
{
    start();
    // Presets cnf item 11 to 2080 and prt item 3 to 57, which only a real read on connect can
    // bring into UnitSettings.
    ASSERT_TRUE(p->sim.setItem(QStringLiteral("cnf"), 11, 2080));
    ASSERT_TRUE(p->sim.setItem(QStringLiteral("prt"), 3, 57));
    connect();
    EXPECT_EQ(p->ops->calls.mid(0, 2), (QStringList{"ShowPassword", "ShowCommunications"}));
    EXPECT_EQ(p->link.UnitSettings.item(SettingGroup::Cnf, 11), 2080.0);
    EXPECT_EQ(p->link.UnitSettings.item(SettingGroup::Prt, 3), 57.0);
    const QByteArray heard = p->heard();
    // Each of the eight setting groups must be requested as "Read <word> ".
    for (const char* word : {"cnf", "sys", "set", "cnt", "lim", "reg", "prt", "vpf"})
        EXPECT_TRUE(heard.contains(QByteArray("Read ") + word + ' ')) << word;
    // The connected state of the menus; the upgrade stays shut while connected.
    EXPECT_TRUE(p->view.isEnabled(tarn::mainwin::Control::CommClose));
    EXPECT_FALSE(p->view.isEnabled(tarn::mainwin::Control::CommOpen));
    EXPECT_FALSE(p->view.isEnabled(tarn::mainwin::Control::BootLoad));
    EXPECT_FALSE(p->waitBox.visible);
    EXPECT_EQ(p->state.CurrentScreen, tarn::link::Screen::SystemConfig);
}

TEST_F(RegsimTest, AWrongPasswordOpensNothing)
{
    start();
    // The password typed into the password step; it must be refused with the wrong-password
    // notice.
    p->ops->typedPassword = QStringLiteral("WRONG");
    ScriptedAnswerer boxes;
    boxes.expect(tarn::link::PasswordController::WrongPasswordText(), QStringLiteral("TarnQ750"));
    p->controller->ConnectRs232();
    boxes.verify();
    EXPECT_FALSE(p->link.CommPortOpen);
    EXPECT_EQ(p->ops->calls, QStringList{"ShowPassword"});
    // Nothing is sent when the password is refused, and only the password step runs.
    EXPECT_TRUE(p->heard().isEmpty());
}

TEST_F(RegsimTest, ClosingAsksAboutTheEepromSavesAndEndsTheLogon)
{
    start();
    connect();
    // Changes item 11 on the sim after connecting, so the saved value shows whether "Save all" was
    // sent.
    ASSERT_TRUE(p->sim.setItem(QStringLiteral("cnf"), 11, 2090));
    // Bytes heard so far are skipped, so only the close traffic is examined.
    const qsizetype before = p->heard().size();
    {
        ScriptedAnswerer boxes;
        boxes.expect(MainWindowTexts::CloseEepromQuestion(), MainWindowTexts::EepromTitle(), Answer::Yes);
        boxes.expect(Terminated, CommClosed);
        p->controller->CloseConnection();
        EXPECT_EQ(boxes.shown().at(0).icon, tarn::ui::Icon::None);
        EXPECT_EQ(boxes.shown().at(0).buttons, tarn::ui::Buttons::YesNo);
    }
    const QByteArray said = p->heard().mid(before);
    const qsizetype save = said.indexOf("Save all\r");
    const qsizetype exitLine = said.indexOf("Exit\r");
    const qsizetype access = said.indexOf("access\r");
    const qsizetype help = said.indexOf("help\r");
    EXPECT_GE(save, 0) << said.constData();
    // The close sends "Save all", "Exit", "access" and "help" in that order.
    EXPECT_GT(exitLine, save) << said.constData();
    EXPECT_GT(access, exitLine) << said.constData();
    EXPECT_GT(help, access) << said.constData();
    // The sim reports 2090 for item 11 with its third argument true after the save.
    EXPECT_EQ(p->sim.item(QStringLiteral("cnf"), 11, true), 2090);
    EXPECT_FALSE(p->holder.isOpen());
    EXPECT_FALSE(p->link.CommPortOpen);
    EXPECT_TRUE(p->view.isEnabled(tarn::mainwin::Control::CommOpen));
    EXPECT_TRUE(p->view.isEnabled(tarn::mainwin::Control::BootLoad));
    EXPECT_FALSE(p->view.isVisible(tarn::mainwin::Control::MeteringMenu));
    EXPECT_TRUE(p->screens.calls.contains(QStringLiteral("DisconnectedVersion")));
}

TEST_F(RegsimTest, ClosingReturnsAStepToNominalBeforeTheEepromQuestion)
{
    start();
    connect();
    p->metering.AnalysisActive = true;
    ScriptedAnswerer boxes;
    // The sentinel 99 stays unless ReturnToNominal runs; 0 means it ran before any box was shown.
    std::size_t boxesAtReturn = 99;
    p->screens.onReturnToNominal = [&] { boxesAtReturn = boxes.shown().size(); };
    boxes.expect(MainWindowTexts::CloseEepromQuestion(), MainWindowTexts::EepromTitle(), Answer::No);
    boxes.expect(Terminated, CommClosed);
    p->controller->CloseConnection();
    EXPECT_EQ(boxesAtReturn, 0u);
    EXPECT_FALSE(p->metering.AnalysisActive);
    // Answering No to the EEPROM question means "Save all" is never sent.
    EXPECT_FALSE(p->heard().contains("Save all"));
}

TEST_F(RegsimTest, ExitWithThePortOpenReturnsToNominalAsksSendsExitAndAccessAndStoresThePosition)
{
    start();
    connect();
    p->metering.AnalysisActive = true;
    // Top 600 and left 900, of which the stored Top is checked at the end.
    p->view.placement = {600, 900, 0};
    const qsizetype before = p->heard().size();
    ScriptedAnswerer boxes;
    std::size_t boxesAtReturn = 99;
    p->screens.onReturnToNominal = [&] { boxesAtReturn = boxes.shown().size(); };
    boxes.expect(MainWindowTexts::ExitEepromQuestion(), MainWindowTexts::EepromTitle(), Answer::No);
    p->controller->FileExit();
    EXPECT_EQ(boxesAtReturn, 0u);
    const QByteArray said = p->heard().mid(before);
    // "access" must follow "Exit", and no save is sent after a No.
    EXPECT_GT(said.indexOf("access\r"), said.indexOf("Exit\r")) << said.constData();
    EXPECT_GE(said.indexOf("Exit\r"), 0);
    EXPECT_FALSE(said.contains("Save all"));
    EXPECT_FALSE(p->holder.isOpen());
    EXPECT_EQ(p->view.ended, 1);
    tarn::registry::Registry registry;
    EXPECT_EQ(registry
                  .value(tarn::registry::Root::CurrentUser, QStringLiteral("Software\\Tallis\\TarnQ750\\ScreenPosition"),
                         QStringLiteral("Top"))
                  ->text,
              QStringLiteral("600"));
}

struct PollCase {
    int screen;
    qint32 status;
    bool red;
};

TEST_F(RegsimTest, TheStatusColoursTheCurrentScreensLights)
{
    start();
    connect();
    // For these rows statuses 0, 1 and 2 give black lamps and 3, 4, 6 and 9 give red ones.
    const PollCase cases[] = {{0, 0, false}, {0, 3, true}, {1, 2, false}, {1, 9, true},
                              {3, 4, true},  {5, 1, false}, {5, 6, true}};
    for (const PollCase& pc : cases) {
        SCOPED_TRACE(testing::Message() << "screen " << pc.screen << ", status " << pc.status);
        p->controller->ShowScreen(*tarn::link::ScreenFromNumber(pc.screen));
        ASSERT_TRUE(p->sim.setStatus(pc.status));
        p->screens.lamps.clear();
        p->controller->PollAlarmStatus();
        const QColor expected = pc.red ? QColor(255, 0, 0) : QColor(0, 0, 0);
        // The Metering screen's further lights belong to the metering loop.
        const int lamps = pc.screen == 1 ? 3 : pc.screen == 3 ? 4 : 1;
        // Screen 1 colours three lamps, screen 3 four, and every other screen one.
        EXPECT_EQ(int(p->screens.lamps.size()), lamps);
        for (int lamp = 0; lamp < lamps; ++lamp)
            EXPECT_EQ(p->screens.lamps[std::make_pair(pc.screen, lamp)], expected) << lamp;
        // The status is also shown as decimal text, and a successful poll leaves edits enabled and
        // the device not busy.
        EXPECT_EQ(p->metering.MeterText[tarn::metering::StatusTextIndex], QString::number(pc.status));
        EXPECT_TRUE(p->link.EditsEnabled);
        EXPECT_FALSE(p->link.DeviceBusy);
    }
}

TEST_F(RegsimTest, AnUnansweredPollKeepsTheOldStatus)
{
    start();
    connect();
    ASSERT_TRUE(p->sim.setStatus(3));
    p->controller->PollAlarmStatus();
    // The silent fault on STATUS makes the sim give no reply, so the second poll gets nothing.
    ASSERT_TRUE(p->sim.setFault(QStringLiteral("mode=silent;match=STATUS")));
    ASSERT_TRUE(p->sim.setStatus(0));
    p->controller->PollAlarmStatus();
    // The unanswered poll keeps status "3", its red lamp and the edit state.
    EXPECT_EQ(p->metering.MeterText[tarn::metering::StatusTextIndex], QStringLiteral("3"));
    EXPECT_EQ(p->screens.lamps[std::make_pair(0, 0)], QColor(255, 0, 0));
    EXPECT_TRUE(p->link.EditsEnabled);
}

// A loader stand-in: records how it was started, then runs until the test lets it end.
class StubLoader {
public:
    // Writes a shell script into a temporary directory that records its argument count and each
    // argument in argsFile, then waits until releaseFile exists.
    StubLoader()
    {
        script = dir.filePath(QStringLiteral("Quillon"));
        argsFile = dir.filePath(QStringLiteral("args"));
        releaseFile = dir.filePath(QStringLiteral("release"));
        QFile file(script);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral("#!/bin/sh\n"
                                      "echo \"$#\" > '%1'\n"
                                      "for a in \"$@\"; do echo \"$a\" >> '%1'; done\n"
                                      "while [ ! -e '%2' ]; do sleep 0.05; done\n")
                           .arg(argsFile, releaseFile)
                           .toUtf8());
            file.close();
        }
        // Owner-only read, write and execute, so the script can be run as a program.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void release()
    {
        // Creating the release file ends the script's wait loop.
        QFile file(releaseFile);
        if (file.open(QIODevice::WriteOnly))
            file.close();
    }
    QByteArray recordedArgs() const
    {
        QFile file(argsFile);
        // Empty until the script has started and written its arguments.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString script;
    QString argsFile;
    QString releaseFile;
};

TEST_F(RegsimTest, TheLoaderRunsWithoutArgumentsWhileNothingTouchesThePortAndTheRestoreFollowsItsEnd)
{
    StubLoader stub;
    QuillonProcess loader(stub.script);
    start(&loader);
    p->ops->backup = {true, false};

    bool runningSeen = false;
    bool menusShut = false;
    bool connectRefused = false;
    qsizetype heardDuring = -1;
    // BootLoad blocks until the loader ends, so a 200 ms timer does the checks while the loader
    // runs.
    QTimer look;
    look.setInterval(200);
    QObject::connect(&look, &QTimer::timeout, [&] {
        // Waits until the process is up and the script has recorded its arguments.
        if (!loader.IsRunning() || stub.recordedArgs().isEmpty())
            return;
        look.stop();
        runningSeen = p->state.LoaderRunning;
        menusShut = !p->view.isEnabled(Control::CommOpen) && !p->view.isEnabled(Control::BootLoad);
        const qsizetype calls = p->ops->calls.size();
        p->controller->ConnectRs232(); // a menu event that slipped through
        // An unchanged call count means the controller refused to connect while the loader ran.
        connectRefused = p->ops->calls.size() == calls;
        // Zero bytes heard means nothing touched the port during the upgrade.
        heardDuring = p->heard().size();
        stub.release();
    });
    look.start();

    ScriptedAnswerer boxes;
    boxes.expect(MainWindowTexts::UploadQuestion(), MainWindowTexts::UploadTitle(), Answer::Yes);
    p->controller->BootLoad();

    EXPECT_TRUE(runningSeen);
    EXPECT_TRUE(menusShut);
    EXPECT_TRUE(connectRefused);
    EXPECT_EQ(heardDuring, 0);
    // "0\n" is the recorded argument count: the loader was started with no arguments.
    EXPECT_EQ(stub.recordedArgs(), QByteArray("0\n"));
    // Backup runs before the loader and Restore only after it ends; the menus then come back and
    // LoaderRunning is cleared.
    EXPECT_EQ(p->ops->calls, (QStringList{"Backup", "Restore"}));
    EXPECT_FALSE(p->state.LoaderRunning);
    EXPECT_TRUE(p->view.isEnabled(Control::CommOpen));
    EXPECT_TRUE(p->view.isEnabled(Control::BootLoad));
}

} // namespace
