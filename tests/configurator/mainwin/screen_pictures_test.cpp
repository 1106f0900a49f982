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
#include "platform/ui/message_box.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/mainwin/support/dialog_driver.h"
#include "tests/configurator/mainwin/support/menu_connection.h"
#include "tests/configurator/mainwin/support/recording_parts.h"
#include "tests/configurator/mainwin/support/regsim_parts.h"
#include "tests/support/layout_check.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QWindow>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <xcb/xcb.h>

namespace {

// Far beyond what a loaded machine adds; a passing test never waits for them.
constexpr int WindowManagerWaitMs = 60000;
constexpr int LoopWaitMs = 60000;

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

// A real box as the user meets it: where it opened, and its title.
struct ShownBox {
    QString title;
    QRect frame;
};

// How far a box's centre may lie from the main window's.
constexpr int CentredWithin = 40;

// Where the X server has the window's client area, once the window manager has taken
// the window into its frame and mapped it; nothing before. Asked of the server itself,
// not of Qt's copy, which learns of a placement only when its event comes in.
std::optional<QPoint> WhereTheServerHasIt(const QWidget& widget)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !widget.windowHandle())
        return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    const auto window = xcb_window_t(widget.windowHandle()->winId());
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (!tree)
        return std::nullopt;
    const xcb_window_t root = tree->root;
    const bool framed = tree->parent != tree->root;
    std::free(tree);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    if (!framed || !viewable)
        return std::nullopt;
    xcb_translate_coordinates_reply_t* where =
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
    if (!where)
        return std::nullopt;
    const QPoint place(where->dst_x, where->dst_y);
    std::free(where);
    return place;
}

// The window manager is done with a window once it has framed, placed and mapped it and
// the program has heard where: however late that comes on a busy machine, a place taken
// before it is not the one the user sees.
bool PlacedByTheWindowManager(const QWidget& widget)
{
    const std::optional<QPoint> place = WhereTheServerHasIt(widget);
    return place && *place == widget.geometry().topLeft() && widget.windowHandle()->frameMargins().top() > 0;
}

// Waits until the window manager is done with the window; false when it never was.
bool WaitForTheWindowManager(const QWidget& widget)
{
    return QTest::qWaitFor([&] { return PlacedByTheWindowManager(widget); }, WindowManagerWaitMs);
}

// Runs `open` with no answerer installed, so that its boxes really come up; each box is
// answered by a mouse click on its No button (else its OK button) once the window
// manager has placed it. A box still up long after it came (never placed, or the click
// lost) fails the test and is closed: the test never waits for a user.

QList<ShownBox> BoxesShownBy(const std::function<void()>& open)
{
    QList<ShownBox> shown;
    tarn::ui::BoxAnswerer* scripted = tarn::ui::installAnswerer(nullptr);
    QTimer look;
    look.setInterval(50);
    // A guarded pointer: a new box may come up at the address of one already gone.
    QPointer<QMessageBox> current;
    QElapsedTimer upFor;
    bool clicked = false;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (box != current) {
            current = box;
            upFor.start();
            clicked = false;
        }
        if (upFor.elapsed() > WindowManagerWaitMs) {
            ADD_FAILURE() << "the box \"" << box->windowTitle().toStdString() << "\" stayed up";
            box->done(0);
            return;
        }
        if (clicked || !box->windowHandle() || !box->windowHandle()->isExposed())
            return;
        clicked = true;
        look.stop();
        // The window manager frames and places the box on its own time, late on a busy
        // machine: its place is taken once that is done.
        if (WaitForTheWindowManager(*box))
            shown.append({box->windowTitle(), box->frameGeometry()});
        else
            ADD_FAILURE() << "the window manager never placed the box \"" << box->windowTitle().toStdString() << "\"";
        QAbstractButton* button = box->button(QMessageBox::No) ? box->button(QMessageBox::No) : box->button(QMessageBox::Ok);
        look.start();
        QTest::mouseClick(button, Qt::LeftButton);
    });
    look.start();
    open();
    look.stop();
    tarn::ui::installAnswerer(scripted);
    return shown;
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
            // The window manager frames and places the window; boxes open centred over
            // the place the program knows, so nothing opens before it knows the real one.
            EXPECT_TRUE(WaitForTheWindowManager(program->window()))
                << "the window manager never framed and placed the main window";
        }
        StartUpPicture();
        mainwin_test::ConnectThroughTheMenu(*program, driver);
        ASSERT_TRUE(program->link.CommPortOpen);
    }

    void TearDown() override
    {
        if (!program)
            return;
        if (program->link.CommPortOpen)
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

    tarn::test::PatientReplies patience;
    tarn::test::RegSim sim; // COM1 in a fresh machine root
    std::unique_ptr<tarn::mainwin::Program> program;
    mainwin_test::DialogDriver driver;
    tarn::ui::ScriptedAnswerer boxes;
};

// Every box opens centred over the main window, inside it: the instructions' pages, the
// EEPROM question and "Comm Closed" of Close Comm Port.
TEST_F(ScreenPicturesTest, MessageBoxesOpenCentredOverTheMainWindow)
{
    if (!OnX11())
        GTEST_SKIP() << "real boxes need an X server with a window manager";
    tarn::mainwin::MainWindow& window = program->window();
    QList<ShownBox> shown = BoxesShownBy([&] { window.Action(QStringLiteral("mnuHelpInstruction"))->trigger(); });
    shown += BoxesShownBy([&] { window.Action(QStringLiteral("mnuCommClose"))->trigger(); });
    EXPECT_FALSE(program->link.CommPortOpen);
    QStringList titles;
    for (const ShownBox& box : shown)
        titles << box.title;
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Instructions -- Page 1 of 3"), QStringLiteral("Instructions -- Page 2 of 3"),
                                   QStringLiteral("Instructions -- Page 3 of 3"),
                                   tarn::mainwin::MainWindowTexts::EepromTitle(), QStringLiteral("Comm Closed")}));
    const QRect main = window.frameGeometry();
    for (const ShownBox& box : shown) {
        SCOPED_TRACE(box.title.toStdString());
        EXPECT_TRUE(main.contains(box.frame)) << "box at " << box.frame.x() << "," << box.frame.y() << " "
                                              << box.frame.width() << " x " << box.frame.height()
                                              << ", main window at " << main.x() << "," << main.y() << " "
                                              << main.width() << " x " << main.height();
        const QPoint off = box.frame.center() - main.center();
        EXPECT_LE(off.manhattanLength(), CentredWithin) << off.x() << ", " << off.y();
    }
}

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
