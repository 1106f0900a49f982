// The whole program against the simulated regulator: the user opens the connection
// from the menu, types the password into the real logon dialog and presses Initialize
// in the real port dialog; the window is then saved as a picture into the build folder.
#include "configurator/link/connection/communications_dialog.h"
#include "configurator/link/connection/password_dialog.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/settings_model.h"
#include "configurator/mainwin/main_window.h"
#include "configurator/mainwin/main_window_controller.h"
#include "configurator/mainwin/program.h"
#include "configurator/mainwin/settings_screens.h"
#include "configurator/metering/analysis_fields.h"
#include "configurator/metering/analysis_form.h"
#include "configurator/metering/knob.h"
#include "configurator/screens/screen_form.h"
#include "platform/process/end_signals.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/mainwin/support/dialog_driver.h"
#include "tests/configurator/mainwin/support/menu_connection.h"
#include "tests/configurator/mainwin/support/recording_parts.h"
#include "tests/configurator/mainwin/support/regsim_parts.h"

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <unistd.h>

namespace {

// Far beyond what a loaded machine adds to a step; a passing test never waits for it.
constexpr int LoadedMachineWaitMs = 60000;

// The System Configuration screen's firmware version box.
QLineEdit* versionBox(tarn::mainwin::Program& program)
{
    return program.screens().Form(0)->findChild<QLineEdit*>(QStringLiteral("txtVersion_1"));
}

QByteArray heard(const tarn::test::RegSim& sim)
{
    QByteArray out;
    for (const tarn::test::WireEntry& e : sim.wireLog())
        if (e.dir == QLatin1String("rx") && !e.dropped)
            out += e.text;
    return out;
}

TEST(ConnectedWindowTest, MeteringRunsUntilAnotherScreenIsAskedForAndTheNextPressSwitches)
{
    tarn::test::PatientReplies patience;
    tarn::test::RegSim sim;
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    mainwin_test::InstallPassword(mainwin_test::TestPassword);
    tarn::mainwin::Program program(std::make_unique<mainwin_test::NoLoader>());
    program.window().SetEndProgram([] {});
    program.Start(false);
    mainwin_test::DialogDriver driver;
    tarn::ui::ScriptedAnswerer boxes;
    mainwin_test::ConnectThroughTheMenu(program, driver);
    ASSERT_TRUE(program.link.CommPortOpen);

    // Once the loop has asked for a metering record, the user presses Configure.
    bool stoppedInsideTheLoop = false;
    QTimer look;
    look.setInterval(100);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!heard(sim).contains("PCMT\r"))
            return;
        look.stop();
        stoppedInsideTheLoop = program.link.MeteringRunning;
        program.window().ScreenButton(0)->click();
    });
    look.start();
    program.window().ScreenButton(5)->click();

    EXPECT_TRUE(stoppedInsideTheLoop);
    EXPECT_FALSE(program.link.MeteringOn);
    EXPECT_FALSE(program.link.MeteringRunning);
    EXPECT_EQ(program.window().MeteringEnableCaption(), QStringLiteral("&Enable Metering"));
    EXPECT_EQ(program.state.CurrentScreen, tarn::link::Screen::Metering);
    EXPECT_TRUE(program.window().ScreenButton(5)->isChecked());
    program.window().ScreenButton(0)->click();
    EXPECT_EQ(program.state.CurrentScreen, tarn::link::Screen::SystemConfig);
    EXPECT_TRUE(program.window().ScreenButton(0)->isChecked());
    EXPECT_FALSE(program.window().ScreenButton(5)->isChecked());
}

TEST(ConnectedWindowTest, TheSystemConfigurationScreenConnectedToTheSimulator)
{
    tarn::test::PatientReplies patience;
    tarn::test::RegSim sim; // COM1 in a fresh machine root
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    ASSERT_TRUE(sim.setItem(QStringLiteral("cnf"), 11, 4160));
    mainwin_test::InstallPassword(mainwin_test::TestPassword);

    tarn::mainwin::Program program(std::make_unique<mainwin_test::NoLoader>());
    int ended = 0;
    program.window().SetEndProgram([&] { ++ended; });
    program.Start(false);

    mainwin_test::DialogDriver driver;
    tarn::ui::ScriptedAnswerer boxes;
    mainwin_test::ConnectThroughTheMenu(program, driver);

    EXPECT_EQ(driver.shown("tarn::link::PasswordDialog"), 1);
    EXPECT_EQ(driver.shown("tarn::link::CommunicationsDialog"), 1);
    ASSERT_TRUE(program.link.CommPortOpen);
    EXPECT_EQ(program.link.UnitSettings.item(tarn::link::SettingGroup::Cnf, 11), 4160.0);
    EXPECT_TRUE(program.window().windowTitle().endsWith(QStringLiteral(" - System Configuration")))
        << program.window().windowTitle().toStdString();
    EXPECT_TRUE(program.window().MeteringMenu()->menuAction()->isVisible());
    EXPECT_TRUE(program.window().Action(QStringLiteral("mnuCommClose"))->isEnabled());
    EXPECT_FALSE(program.window().Action(QStringLiteral("mnuBootLoad"))->isEnabled());
    EXPECT_TRUE(program.window().CommandButton(QStringLiteral("btnEEPROM"))->isEnabled());
    EXPECT_EQ(versionBox(program)->text(), QStringLiteral("1.06.02"));

    // The screen in front was made current again after the logon read: its activation
    // ran, so the alarm lamp polls every two seconds from then on.
    const qsizetype afterLogon = heard(sim).size();
    EXPECT_TRUE(QTest::qWaitFor([&] { return heard(sim).mid(afterLogon).contains("STATUS\r"); }, LoadedMachineWaitMs))
        << heard(sim).mid(afterLogon).constData();

    const QString shot = QStringLiteral(MAINWIN_SHOT_DIR "/mainwin-connected-%1.png")
                             .arg(QGuiApplication::platformName());
    EXPECT_TRUE(program.window().grab().save(shot)) << shot.toStdString();

    // Leaving without the EEPROM save still logs the PC off.
    boxes.expect(tarn::mainwin::MainWindowTexts::ExitEepromQuestion(), tarn::mainwin::MainWindowTexts::EepromTitle(),
                 tarn::ui::Answer::No);
    program.window().Action(QStringLiteral("mnuFileExit"))->trigger();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(program.holder().isOpen());
}

// The program started, connected through the menu as a user does.
struct ConnectedProgram {
    ConnectedProgram()
    {
        EXPECT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
        mainwin_test::InstallPassword(mainwin_test::TestPassword);
        program.window().SetEndProgram([] {});
        program.Start(false);
        tarn::ui::ScriptedAnswerer boxes;
        mainwin_test::ConnectThroughTheMenu(program, driver);
        EXPECT_TRUE(program.link.CommPortOpen);
    }
    QByteArray heardSince(qsizetype from) const { return heard(sim).mid(from); }

    tarn::test::PatientReplies patience;
    tarn::test::RegSim sim;
    tarn::mainwin::Program program{std::make_unique<mainwin_test::NoLoader>()};
    mainwin_test::DialogDriver driver;
};

// Every screen's activation runs once when it comes to the front: one block of reads
// (for System Configuration one "Edit cnt 7") per switch.
TEST(ConnectedWindowTest, EachSwitchToAScreenRunsItsActivationOnce)
{
    ConnectedProgram c;
    ASSERT_TRUE(c.program.link.CommPortOpen);
    tarn::ui::ScriptedAnswerer boxes;
    struct Switch {
        int screen;
        QByteArray line; // a line that only the activation sends
    };
    for (const Switch& s : {Switch{1, "Read set 6="}, Switch{0, "Edit cnt 7="}, Switch{2, "Read reg 4="},
                            Switch{0, "Edit cnt 7="}}) {
        SCOPED_TRACE("screen " + std::to_string(s.screen));
        const qsizetype before = heard(c.sim).size();
        c.program.window().ScreenButton(s.screen)->click();
        const QByteArray said = c.heardSince(before);
        EXPECT_EQ(said.count(s.line), 1) << said.constData();
        EXPECT_EQ(c.program.state.CurrentScreen, tarn::link::ScreenFromNumber(s.screen));
    }
    boxes.expect(tarn::mainwin::MainWindowTexts::ExitEepromQuestion(), tarn::mainwin::MainWindowTexts::EepromTitle(),
                 tarn::ui::Answer::No);
    c.program.window().Action(QStringLiteral("mnuFileExit"))->trigger();
}

// A signal ends the program as File > Exit does, with no one asked: the EEPROM question
// takes its default answer (save), the regulator is logged off and the port closed.
TEST(ConnectedWindowTest, ASignalEndsTheProgramAsFileExitDoesWithoutAskingAnyone)
{
    ConnectedProgram c;
    ASSERT_TRUE(c.program.link.CommPortOpen);
    int ended = 0;
    c.program.window().SetEndProgram([&] { ++ended; });
    tarn::ui::ScriptedAnswerer boxes; // no box may reach the user
    tarn::process::EndSignals signalWatch;
    QString error;
    ASSERT_TRUE(signalWatch.install({SIGTERM}, &error)) << error.toStdString();
    QObject::connect(&signalWatch, &tarn::process::EndSignals::signalled,
                     [&](int signalNumber) { c.program.EndOnSignal(signalNumber); });
    const qsizetype before = heard(c.sim).size();
    ::kill(::getpid(), SIGTERM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended > 0; }, LoadedMachineWaitMs)) << c.heardSince(before).constData();
    EXPECT_FALSE(c.program.holder().isOpen());
    EXPECT_FALSE(c.program.link.CommPortOpen);
    const QByteArray said = c.heardSince(before);
    const qsizetype save = said.indexOf("Save all\r");
    const qsizetype exitLine = said.indexOf("Exit\r");
    EXPECT_GE(save, 0) << said.constData();
    EXPECT_GT(exitLine, save) << said.constData();
    EXPECT_GT(said.indexOf("access\r"), exitLine) << said.constData();

    // A second signal while (or after) it ends starts nothing more.
    ::kill(::getpid(), SIGTERM);
    QTest::qWait(200);
    EXPECT_EQ(ended, 1);
}

// Closing stops the two-second alarm poll before its first command, so no "STATUS"
// comes between "Exit" and "access" and nothing waits for one.
TEST(ConnectedWindowTest, ClosingThePortStopsTheAlarmPollBeforeTheFirstCloseCommand)
{
    ConnectedProgram c;
    ASSERT_TRUE(c.program.link.CommPortOpen);
    auto* form = static_cast<tarn::screens::ScreenForm*>(c.program.screens().Form(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->AlarmTimer()->isActive(); }, LoadedMachineWaitMs));
    const qsizetype before = heard(c.sim).size();
    bool pollingAtExit = true;
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (c.heardSince(before).contains("Exit\r")) {
            pollingAtExit = form->AlarmTimer()->isActive();
            look.stop();
        }
    });
    look.start();
    tarn::ui::ScriptedAnswerer boxes;
    boxes.expect(tarn::mainwin::MainWindowTexts::CloseEepromQuestion(), tarn::mainwin::MainWindowTexts::EepromTitle(),
                 tarn::ui::Answer::No);
    boxes.expect(QStringLiteral("TarnQ750 Communications terminated."), QStringLiteral("Comm Closed"));
    c.program.window().Action(QStringLiteral("mnuCommClose"))->trigger();
    EXPECT_FALSE(c.program.link.CommPortOpen);
    EXPECT_FALSE(pollingAtExit);
    EXPECT_FALSE(form->AlarmTimer()->isActive());
    const QByteArray said = c.heardSince(before);
    const qsizetype exitLine = said.indexOf("Exit\r");
    ASSERT_GE(exitLine, 0) << said.constData();
    EXPECT_FALSE(said.mid(exitLine).contains("STATUS")) << said.constData();
}

// Answers every box with Yes and keeps its text and title.
struct YesToEveryBox : tarn::ui::BoxAnswerer {
    YesToEveryBox() : previous(tarn::ui::installAnswerer(this)) {}
    ~YesToEveryBox() override { tarn::ui::installAnswerer(previous); }
    tarn::ui::Answer answerMessage(const QString& text, const QString& title, tarn::ui::Icon, tarn::ui::Buttons,
                                   tarn::ui::Answer) override
    {
        boxes << title + QStringLiteral(": ") + text;
        return tarn::ui::Answer::Yes;
    }
    tarn::ui::BoxAnswerer* previous;
    QStringList boxes;
};

QAction* screenMenuItem(tarn::mainwin::Program& program, int i)
{
    return program.window().findChild<QAction*>(QStringLiteral("mnuScreensDisplay(%1)").arg(i));
}

QList<int> checkedScreens(tarn::mainwin::Program& program)
{
    QList<int> on;
    for (int i = 0; i < 6; ++i) {
        if (screenMenuItem(program, i)->isChecked())
            on << i;
    }
    return on;
}

QList<int> pressedScreenButtons(tarn::mainwin::Program& program)
{
    QList<int> on;
    for (int i = 0; i < 6; ++i) {
        if (program.window().ScreenButton(i)->isChecked())
            on << i;
    }
    return on;
}

// Steps the AVR setpoint on the Analysis screen, then asks for Protection Settings the
// given way, all while the step-response loop runs.
void StepThenLeaveAnalysis(const std::function<void(tarn::mainwin::Program&)>& askForProtection)
{
    tarn::test::PatientReplies patience;
    tarn::test::RegSim sim;
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    mainwin_test::InstallPassword(mainwin_test::TestPassword);
    tarn::mainwin::Program program(std::make_unique<mainwin_test::NoLoader>());
    program.window().SetEndProgram([] {});
    program.Start(false);
    mainwin_test::DialogDriver driver;
    {
        tarn::ui::ScriptedAnswerer boxes;
        mainwin_test::ConnectThroughTheMenu(program, driver);
    }
    ASSERT_TRUE(program.link.CommPortOpen);
    YesToEveryBox answers;

    QString titleOnAnalysis;
    QList<int> checkedOnAnalysis;
    QList<int> pressedOnAnalysis;
    int stage = 0;
    int stuckAt = -1;
    qsizetype stepAt = 0;
    QElapsedTimer clock;
    clock.start();
    QTimer script; // the user's hands; each action queued so the script keeps watching
    script.setInterval(50);
    QObject::connect(&script, &QTimer::timeout, [&] {
        const QByteArray wire = heard(sim);
        if (clock.elapsed() > LoadedMachineWaitMs / 2) {
            // Whatever went wrong, the loop must end for the test to report it.
            stuckAt = stage;
            stage = 2;
            script.stop();
            QTimer::singleShot(0, [&] { askForProtection(program); });
        } else if (stage == 0 && wire.contains("PCET\r")) {
            stage = 1;
            titleOnAnalysis = program.window().windowTitle();
            checkedOnAnalysis = checkedScreens(program);
            pressedOnAnalysis = pressedScreenButtons(program);
            stepAt = wire.size();
            QTimer::singleShot(0, [&] {
                program.screens().AnalysisPage()->StepButton(tarn::metering::AvrTab, 1)->click();
            });
        } else if (stage == 1 && wire.mid(stepAt).contains("EDIT SET 2=")) {
            stage = 2;
            script.stop();
            QTimer::singleShot(0, [&] { askForProtection(program); });
        }
    });
    script.start();
    program.window().ScreenButton(3)->click();
    (void)QTest::qWaitFor([&] { return stage == 2; }, LoadedMachineWaitMs);
    (void)QTest::qWaitFor([&] { return program.state.CurrentScreen == tarn::link::Screen::Protection; }, LoadedMachineWaitMs);

    // While the loop ran, the window named the screen it showed.
    EXPECT_TRUE(titleOnAnalysis.endsWith(QStringLiteral(" - Analysis"))) << titleOnAnalysis.toStdString();
    EXPECT_EQ(checkedOnAnalysis, QList<int>{3});
    EXPECT_EQ(pressedOnAnalysis, QList<int>{3});

    // One request: one question, the nominal sent once, the requested screen in front.
    ASSERT_EQ(stuckAt, -1) << heard(sim).right(300).constData();
    ASSERT_EQ(answers.boxes.size(), 1) << answers.boxes.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(answers.boxes.at(0).startsWith(QStringLiteral("TarnQ750: Return to AVR Nominal Setpoint")))
        << answers.boxes.at(0).toStdString();
    const QByteArray after = heard(sim).mid(stepAt);
    EXPECT_EQ(after.count("Edit set 2=1200\r"), 1) << after.constData();
    EXPECT_EQ(sim.item(QStringLiteral("set"), 2), 1200);
    EXPECT_EQ(program.state.CurrentScreen, tarn::link::Screen::Protection);
    EXPECT_TRUE(program.window().windowTitle().endsWith(QStringLiteral(" - Protection Settings")))
        << program.window().windowTitle().toStdString();
    EXPECT_EQ(checkedScreens(program), QList<int>{4});
    EXPECT_EQ(pressedScreenButtons(program), QList<int>{4});

    tarn::ui::ScriptedAnswerer boxes;
    boxes.expect(tarn::mainwin::MainWindowTexts::ExitEepromQuestion(), tarn::mainwin::MainWindowTexts::EepromTitle(),
                 tarn::ui::Answer::No);
    program.window().Action(QStringLiteral("mnuFileExit"))->trigger();
}

// Close Comm Port on the Analysis screen after a step: the nominal setpoint goes out and
// the screen shows it, not the step it had before.
TEST(ConnectedWindowTest, ClosingThePortOnAnalysisAfterAStepShowsTheNominalSent)
{
    ConnectedProgram c;
    ASSERT_TRUE(c.program.link.CommPortOpen);
    YesToEveryBox answers;
    int stage = 0;
    qsizetype stepAt = 0;
    QElapsedTimer clock;
    clock.start();
    QTimer script;
    script.setInterval(50);
    QObject::connect(&script, &QTimer::timeout, [&] {
        const QByteArray wire = heard(c.sim);
        if (clock.elapsed() > LoadedMachineWaitMs / 2 || (stage == 1 && wire.mid(stepAt).contains("EDIT SET 2="))) {
            stage = 2;
            script.stop();
            QTimer::singleShot(0, [&] { c.program.window().Action(QStringLiteral("mnuCommClose"))->trigger(); });
        } else if (stage == 0 && wire.contains("PCET\r")) {
            stage = 1;
            stepAt = wire.size();
            QTimer::singleShot(0, [&] {
                c.program.screens().AnalysisPage()->StepButton(tarn::metering::AvrTab, 1)->click();
            });
        }
    });
    script.start();
    c.program.window().ScreenButton(3)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage == 2 && !c.program.link.CommPortOpen; }, LoadedMachineWaitMs))
        << heard(c.sim).right(300).constData();
    ASSERT_GT(stepAt, 0);
    EXPECT_EQ(c.sim.item(QStringLiteral("set"), 2), 1200) << c.heardSince(stepAt).constData();
    tarn::metering::AnalysisForm* analysis = c.program.screens().AnalysisPage();
    const tarn::metering::TabFacts& avr = tarn::metering::FactsOf(tarn::metering::AvrTab);
    EXPECT_EQ(analysis->Box(avr.currentBox)->text().trimmed(), QStringLiteral("120"));
    EXPECT_EQ(analysis->Box(avr.meterBox)->text().trimmed(), QStringLiteral("120"));
    EXPECT_DOUBLE_EQ(analysis->TabKnob(tarn::metering::AvrTab)->Value(), 120);
    EXPECT_TRUE(analysis->StepButton(tarn::metering::AvrTab, 0)->isChecked());
    EXPECT_FALSE(analysis->StepButton(tarn::metering::AvrTab, 1)->isChecked());
}

TEST(ConnectedWindowTest, LeavingAnalysisAfterAStepAsksOnceSendsTheNominalAndSwitches)
{
    {
        SCOPED_TRACE("Screens menu");
        StepThenLeaveAnalysis([](tarn::mainwin::Program& program) { screenMenuItem(program, 4)->trigger(); });
    }
    {
        SCOPED_TRACE("screen bar");
        StepThenLeaveAnalysis([](tarn::mainwin::Program& program) { program.window().ScreenButton(4)->click(); });
    }
}

} // namespace
