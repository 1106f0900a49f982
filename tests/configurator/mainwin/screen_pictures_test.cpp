// Pictures of the window right after start-up and of the six screens as a user sees
// them: the configurator connected to the simulated regulator, on an X server with a
// window manager, each screen in turn (Metering and Analysis while their loops run). The pictures, window frame included,
// go into the build folder; the test also checks that the window got its frame and
// that every control of the screen on view lies inside the client area.
#include "configurator/link/connection/communications_dialog.h"
#include "configurator/link/connection/password_dialog.h"
#include "configurator/mainwin/main_window.h"
#include "configurator/mainwin/program.h"
#include "configurator/mainwin/settings_screens.h"
#include "configurator/metering/metering_form.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/mainwin/support/dialog_driver.h"
#include "tests/configurator/mainwin/support/recording_parts.h"
#include "tests/configurator/mainwin/support/regsim_parts.h"
#include "tests/support/layout_check.h"

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QWindow>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int WindowManagerWaitMs = 10000;
constexpr int LoopWaitMs = 30000;

bool OnX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The window with its frame as the screen shows it; the widget alone elsewhere.
bool SavePicture(QWidget& window, const QString& name)
{
    const QString file =
        QStringLiteral(MAINWIN_SHOT_DIR "/screen-%1-%2.png").arg(name, QGuiApplication::platformName());
    QPixmap picture;
    if (OnX11() && window.screen()) {
        const QRect frame = window.geometry().marginsAdded(window.windowHandle()->frameMargins());
        picture = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    } else {
        picture = window.grab();
    }
    return picture.save(file);
}

int TimesHeard(const tarn::test::RegSim& sim, const QByteArray& line)
{
    return int(sim.heard().count(line));
}

class ScreenPicturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
        ASSERT_TRUE(sim.setItem(QStringLiteral("cnf"), 6, 1)); // VAR/PF controls available
        mainwin_test::InstallPassword(mainwin_test::TestPassword);
        program = std::make_unique<tarn::mainwin::Program>(std::make_unique<mainwin_test::NoLoader>());
        program->window().SetEndProgram([] {});
        program->Start(false);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->window()));
        if (OnX11()) {
            // The window manager reparents the window into its frame.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return program->window().windowHandle()->frameMargins().top() > 0; },
                WindowManagerWaitMs))
                << "no window manager frame around the main window";
        }
        StartUpPicture();
        driver.onShow("tarn::link::PasswordDialog", [](QDialog& dialog) {
            auto& logon = static_cast<tarn::link::PasswordDialog&>(dialog);
            logon.passwordBox()->setText(mainwin_test::TestPassword.toLower());
            emit logon.passwordBox()->returnPressed();
        });
        driver.onShow("tarn::link::CommunicationsDialog", [](QDialog& dialog) {
            static_cast<tarn::link::CommunicationsDialog&>(dialog).initializeButton()->click();
        });
        program->window().Action(QStringLiteral("mnuCommOpenASCII"))->trigger();
        ASSERT_TRUE(program->link.CommPortOpen);
    }

    void TearDown() override
    {
        if (!program)
            return;
        boxes.expect(tarn::mainwin::MainWindowTexts::ExitEepromQuestion(),
                     tarn::mainwin::MainWindowTexts::EepromTitle(), tarn::ui::Answer::No);
        program->window().Action(QStringLiteral("mnuFileExit"))->trigger();
    }

    // Right after start-up, before any connection, the window shows System
    // Configuration filling the client area.
    void StartUpPicture()
    {
        QApplication::processEvents();
        QTest::qWait(200);
        EXPECT_TRUE(SavePicture(program->window(), QStringLiteral("start-up")));
        QWidget* area = program->window().ClientArea();
        QWidget* form = program->screens().Form(0);
        ASSERT_TRUE(form && form->isVisible());
        EXPECT_EQ(form->mapTo(area, QPoint(form->width(), form->height())), QPoint(area->width(), area->height()))
            << "System Configuration is " << form->width() << " x " << form->height() << " in a client area of "
            << area->width() << " x " << area->height();
        const QStringList problems = tarn::test::LayoutProblems(*form, *area);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    }

    // Shows `screen`, lets the picture be taken by `look` (which may run inside the
    // screen's loop) and checks its controls.
    void Picture(int screen, const QString& name)
    {
        program->window().ScreenButton(screen)->click();
        QApplication::processEvents();
        QWidget* form = program->screens().Form(screen);
        ASSERT_TRUE(form && form->isVisible()) << name.toStdString();
        QTest::qWait(200); // the wait box goes and the screen paints
        EXPECT_TRUE(SavePicture(program->window(), name)) << name.toStdString();
        const QStringList problems = tarn::test::LayoutProblems(*form, *program->window().ClientArea());
        EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << ":\n"
                                        << problems.join(QLatin1Char('\n')).toStdString();
    }

    // Presses `screen`'s button, whose loop runs once the switch is done; once the simulator has
    // answered `line` a few times, takes the pictures and asks for the System
    // Configuration screen from the Screens menu, which ends the loop (the screen bar
    // ignores presses while the Analysis screen's loop holds the busy pointer).
    void PictureDuringLoop(int screen, const QByteArray& line, const std::function<void()>& pictures)
    {
        bool taken = false;
        bool gaveUp = false;
        QTimer look;
        look.setInterval(100);
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (TimesHeard(sim, line) < 3)
                return;
            look.stop();
            taken = true;
            pictures();
            program->window().ScreenMenuAction(0)->trigger();
        });
        look.start();
        QTimer::singleShot(LoopWaitMs, &look, [&] {
            gaveUp = true;
            if (!taken)
                program->window().ScreenMenuAction(0)->trigger();
        });
        program->window().ScreenButton(screen)->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return taken || gaveUp; }, LoopWaitMs + 5000));
        EXPECT_TRUE(taken) << "the loop of screen " << screen << " did not run";
        // A press while metering runs only stops it; the next one switches.
        if (program->state.CurrentScreen != tarn::link::Screen::SystemConfig)
            program->window().ScreenMenuAction(0)->trigger();
    }

    tarn::test::RegSim sim; // COM1 in a fresh machine root
    std::unique_ptr<tarn::mainwin::Program> program;
    mainwin_test::DialogDriver driver;
    tarn::ui::ScriptedAnswerer boxes;
};

TEST_F(ScreenPicturesTest, TheSixScreensConnectedToTheSimulator)
{
    Picture(0, QStringLiteral("ORVA00-system-configuration"));
    Picture(1, QStringLiteral("ORVA01-setting-adjustments"));
    Picture(2, QStringLiteral("ORVA02-control-gain"));
    Picture(4, QStringLiteral("ORVA04-protection-settings"));

    PictureDuringLoop(5, "PCMT\r", [&] {
        auto* metering = program->screens().MeteringPage();
        EXPECT_TRUE(SavePicture(program->window(), QStringLiteral("ORVA05-metering-operation")));
        metering->ShowTab(1);
        QApplication::processEvents();
        EXPECT_TRUE(SavePicture(program->window(), QStringLiteral("ORVA05-metering-alarms")));
        metering->ShowTab(0);
        const QStringList problems = tarn::test::LayoutProblems(*metering, *program->window().ClientArea());
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    });

    PictureDuringLoop(3, "PCET\r", [&] {
        EXPECT_TRUE(SavePicture(program->window(), QStringLiteral("ORVA03-analysis")));
        QWidget* analysis = program->screens().Form(3);
        const QStringList problems = tarn::test::LayoutProblems(*analysis, *program->window().ClientArea());
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    });
}

} // namespace
