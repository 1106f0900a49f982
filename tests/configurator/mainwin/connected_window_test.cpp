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
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/mainwin/support/dialog_driver.h"
#include "tests/configurator/mainwin/support/recording_parts.h"
#include "tests/configurator/mainwin/support/regsim_parts.h"

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The System Configuration screen's firmware version box.
QLineEdit* versionBox(tarn::mainwin::Program& program)
{
    return program.screens().Form(0)->findChild<QLineEdit*>(QStringLiteral("txtVersion_1"));
}

// Opens the connection as the user does: the menu, the password, Initialize.
void connectThroughTheMenu(tarn::mainwin::Program& program, mainwin_test::DialogDriver& driver)
{
    driver.onShow("tarn::link::PasswordDialog", [](QDialog& dialog) {
        auto& logon = static_cast<tarn::link::PasswordDialog&>(dialog);
        logon.passwordBox()->setText(mainwin_test::TestPassword.toLower());
        emit logon.passwordBox()->returnPressed();
    });
    driver.onShow("tarn::link::CommunicationsDialog", [](QDialog& dialog) {
        static_cast<tarn::link::CommunicationsDialog&>(dialog).initializeButton()->click();
    });
    program.window().Action(QStringLiteral("mnuCommOpenASCII"))->trigger();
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
    tarn::test::RegSim sim;
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    mainwin_test::InstallPassword(mainwin_test::TestPassword);
    tarn::mainwin::Program program(std::make_unique<mainwin_test::NoLoader>());
    program.window().SetEndProgram([] {});
    program.Start(false);
    mainwin_test::DialogDriver driver;
    tarn::ui::ScriptedAnswerer boxes;
    connectThroughTheMenu(program, driver);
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
    EXPECT_EQ(program.state.CurrentScreen, 5);
    EXPECT_TRUE(program.window().ScreenButton(5)->isChecked());
    program.window().ScreenButton(0)->click();
    EXPECT_EQ(program.state.CurrentScreen, 0);
    EXPECT_TRUE(program.window().ScreenButton(0)->isChecked());
    EXPECT_FALSE(program.window().ScreenButton(5)->isChecked());
}

TEST(ConnectedWindowTest, TheSystemConfigurationScreenConnectedToTheSimulator)
{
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
    connectThroughTheMenu(program, driver);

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

} // namespace
