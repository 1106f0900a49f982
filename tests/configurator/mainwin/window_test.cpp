/*
 * Drives the main window through a Program built with a NoLoader, with a RegSim process acting as
 * the regulator behind a port, and checks start-up, screen switching, exit, saving and sizing.
 * WindowTest makes a fresh Program per test, shrinks the process-wide time scale so the splash
 * wait is short, and counts end-of-program calls instead of letting the program end. Parameterised
 * suites switch to each of six screens by bar and by menu, and cover the geometry decision. Plain
 * tests cover twips conversion, version texts and the About box's full version, which appears only
 * on one mouse gesture.
 */
#include "configurator/link/port_holder.h"
#include "configurator/mainwin/about_box.h"
#include "configurator/mainwin/build_info.h"
#include "configurator/mainwin/main_window.h"
#include "configurator/mainwin/main_window_controller.h"
#include "configurator/mainwin/program.h"
#include "configurator/mainwin/program_operations.h"
#include "configurator/mainwin/screen_captions.h"
#include "configurator/mainwin/settings_screens.h"
#include "configurator/mainwin/splash.h"
#include "configurator/mainwin/window_geometry.h"
#include "configurator/metering/analysis_form.h"
#include "configurator/link/common/timing.h"
#include "platform/registry/registry.h"
#include "platform/ui/busy_pointer.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/mainwin/support/recording_parts.h"
#include "tests/support/local_user.h"
#include "tests/support/regsim_process.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tarn::mainwin;
using tarn::ui::Answer;
using tarn::ui::ScriptedAnswerer;

namespace {

// The System Configuration screen's firmware version box.
QLineEdit* versionBox(tarn::mainwin::Program& program)
{
    // Form(0) is the screen at index 0. The start-up test expects this box to hold the placeholder
    // x.xx.xx while nothing has been read from a unit.
    return program.screens().Form(0)->findChild<QLineEdit*>(QStringLiteral("txtVersion_1"));
}

// Window title with no screen caption. Once a screen is switched to, the switch test expects Base
// + " - " + its caption.
const QString Base = QStringLiteral("TALLIS RADADIVI TarnQ750");

// sim is declared before program, so it is built first and destroyed last, and the program is torn
// down while the simulator still runs.
class WindowTest : public ::testing::Test {
protected:
    WindowTest()
    {
        // The scale is process-wide, so the destructor puts it back to 1. At 0.05, the splash's
        // two-second wait takes 0.1 s.
        tarn::setTimeScale(0.05); // the splash's two seconds
        program = std::make_unique<Program>(std::make_unique<mainwin_test::NoLoader>());
        // Exit paths call this hook, so tests read ended instead of the process quitting. The exit
        // test expects it to be 1 after File > Exit.
        program->window().SetEndProgram([this] { ++ended; });
    }
    ~WindowTest() override { tarn::setTimeScale(1); }
    MainWindow& w() { return program->window(); }
    // Counts checked screen menu items over all ScreenCount screens. The tests expect exactly 1,
    // so a switch must uncheck the item it leaves.
    int checkedActions() const
    {
        int n = 0;
        for (int i = 0; i < ScreenCount; ++i)
            n += program->window().ScreenMenuAction(i)->isChecked() ? 1 : 0;
        return n;
    }
    // Same count for the screen bar's buttons, which must also leave exactly one pressed.
    int pressedButtons() const
    {
        int n = 0;
        for (int i = 0; i < ScreenCount; ++i)
            n += program->window().ScreenButton(i)->isChecked() ? 1 : 0;
        return n;
    }

    // A test that needs the regulator asserts sim.isRunning() first and prints errorText() if it
    // is not.
    tarn::test::RegSim sim; // COM1 in a fresh machine root
    std::unique_ptr<Program> program;
    int ended = 0;
};

// The program's own start: its splash is up before the main window and the screens are
// built, and the main window shows only once the splash has had its time and is gone.
TEST_F(WindowTest, ASplashShownBeforeTheProgramIsBuiltHasItsTimeBeforeTheMainWindow)
{
    // Drops the fixture's program, so the splash exists before any Program is built, as at the
    // program's own start.
    program.reset();
    Splash splash(ProgramBuildInfo());
    splash.setModal(true);
    splash.show();
    ASSERT_TRUE(splash.timer()->isActive());
    // Built while the splash's timer is running. The window must stay hidden until Start is
    // called.
    program = std::make_unique<Program>(std::make_unique<mainwin_test::NoLoader>());
    EXPECT_FALSE(w().isVisible());
    // The checks right after Start show that it returns only once the splash has closed and
    // stopped its timer, and that the window is then visible on screen 0.
    program->Start(splash);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_FALSE(splash.timer()->isActive());
    EXPECT_TRUE(w().isVisible());
    EXPECT_TRUE(w().ScreenButton(0)->isChecked());
}

TEST_F(WindowTest, StartUpInAnEmptyMachineRootSendsNothingAndExitStoresThePosition)
{
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    program->Start(true); // the splash closes by itself
    EXPECT_EQ(w().windowTitle(), Base);
    // With nothing read from a unit, the metering and factory menus stay hidden. Of the port
    // actions only Open and Boot Load are usable, and the EEPROM button is disabled.
    EXPECT_FALSE(w().MeteringMenu()->menuAction()->isVisible());
    EXPECT_FALSE(w().FactoryMenu()->menuAction()->isVisible());
    EXPECT_TRUE(w().Action(QStringLiteral("mnuCommOpen"))->isEnabled());
    EXPECT_FALSE(w().Action(QStringLiteral("mnuCommClose"))->isEnabled());
    EXPECT_FALSE(w().Action(QStringLiteral("mnuCommPasswd"))->isEnabled());
    EXPECT_FALSE(w().Action(QStringLiteral("mnuCommSendToTarn"))->isVisible());
    EXPECT_TRUE(w().Action(QStringLiteral("mnuBootLoad"))->isEnabled());
    EXPECT_FALSE(w().CommandButton(QStringLiteral("btnEEPROM"))->isEnabled());
    EXPECT_TRUE(w().ScreenButton(0)->isChecked());
    EXPECT_TRUE(w().ScreenMenuAction(0)->isChecked());
    EXPECT_EQ(versionBox(*program)->text(), QStringLiteral("x.xx.xx"));
    EXPECT_EQ(program->state.CurrentScreenIndex, tarn::link::Screen::SystemConfig);
    EXPECT_FALSE(program->holder().isOpen());

    // The stored Top and Left are compared with the controller's placement read after this move,
    // not with 150 and 90 directly.
    w().move(150, 90);
    const auto placement = program->controller().Placement();
    // An answerer with no expectations: with the port closed, exit must raise no box at all.
    ScriptedAnswerer boxes; // no question with the port closed
    w().Action(QStringLiteral("mnuFileExit"))->trigger();
    EXPECT_EQ(ended, 1);
    // The test treats any rx entry in the simulator's wire log as a line the program sent, so
    // start-up and exit must leave none.
    for (const tarn::test::WireEntry& e : sim.wireLog())
        EXPECT_NE(e.dir, QStringLiteral("rx")) << e.text.constData();
    tarn::registry::Registry registry;
    const QString key = QStringLiteral("Software\\Tallis\\TarnQ750\\ScreenPosition");
    const auto top = registry.value(tarn::registry::Root::CurrentUser, key, QStringLiteral("Top"));
    const auto left = registry.value(tarn::registry::Root::CurrentUser, key, QStringLiteral("Left"));
    ASSERT_TRUE(top && left);
    EXPECT_EQ(top->text, QString::number(placement.top));
    EXPECT_EQ(left->text, QString::number(placement.left));
}

// Another account of an install for all users may read the program's folder, where the
// program runs, but not write there: File > Save starts in the account's documents.
TEST_F(WindowTest, SaveOfAnAccountThatMayNotWriteInTheProgramsFolderStartsInItsDocuments)
{
    // Changing to another account needs root, so the test is skipped otherwise.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to act as a second account";
    const tarn::testing::LocalUser other(QStringLiteral("saves"));
    if (!other.exists())
        GTEST_SKIP() << "no second account could be made (useradd)";
    QTemporaryDir machine;
    ASSERT_TRUE(machine.isValid());
    // 0755 lets the second account enter and read the temporary tree, but write only in folders it
    // owns.
    ASSERT_EQ(::chmod(QFile::encodeName(machine.path()).constData(), 0755), 0);
    const QString programFolder = machine.filePath(QStringLiteral("program"));
    const QString home = machine.filePath(QStringLiteral("home"));
    // The program folder stays owned by the running user. Only home and its Documents are handed
    // to the other account below.
    for (const QString& folder : {programFolder, home + QStringLiteral("/Documents")})
        ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& folder : {home, home + QStringLiteral("/Documents")})
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), other.uid(), other.gid()), 0);
    // The working folder, HOME and XDG_CONFIG_HOME are process-wide. They are saved here and put
    // back at the end, so later tests see the old values.
    const QString savedCurrent = QDir::currentPath();
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    // Running from the program folder offers it as a start folder, but the other account cannot
    // write there.
    ASSERT_TRUE(QDir::setCurrent(programFolder));
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));

    QString startedIn;
    QTimer watcher; // answers the dialog once it is up
    // Polls every 10 ms because ShowSaveDialog blocks in its modal loop. The first poll that finds
    // the file dialog records its folder and rejects it, so the call returns false.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            startedIn = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    watcher.start(10);
    {
        // The test acts as the other account only while the dialog runs; leaving this scope
        // switches back before the watcher stops.
        const tarn::testing::ActingAs acting(other);
        ASSERT_TRUE(acting.ok());
        EXPECT_FALSE(program->operations().ShowSaveDialog({QStringLiteral("Save As"), QString(), QString(), QString()}));
    }
    watcher.stop();
    EXPECT_EQ(startedIn.toStdString(), (home + QStringLiteral("/Documents")).toStdString());

    QDir::setCurrent(savedCurrent);
    qputenv("HOME", savedHome);
    qputenv("XDG_CONFIG_HOME", savedConfig);
}

// Bar clicks a screen button; Menu triggers the screen's menu action.
enum class Via { Bar, Menu };
struct SwitchCase {
    Via via;
    int screen;
};

class WindowSwitchTest : public WindowTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(WindowSwitchTest, TheWidgetsFollowTheSwitch)
{
    const SwitchCase sc = GetParam();
    program->Start(false);
    // First moves to a screen other than the one about to be picked (ControlGain for case 1,
    // Adjustments for the rest). Each case is then a real switch that must release the old button
    // and menu item.
    program->controller().ShowScreen(sc.screen == 1 ? tarn::link::Screen::ControlGain
                                                    : tarn::link::Screen::Adjustments);
    if (sc.via == Via::Bar)
        w().ScreenButton(sc.screen)->click();
    else
        w().ScreenMenuAction(sc.screen)->trigger();
    // The title gains the caption of the chosen screen after " - ".
    EXPECT_EQ(w().windowTitle(), Base + QStringLiteral(" - ") + ScreenCaption(sc.screen));
    EXPECT_EQ(checkedActions(), 1);
    EXPECT_TRUE(w().ScreenMenuAction(sc.screen)->isChecked());
    EXPECT_EQ(pressedButtons(), 1);
    EXPECT_TRUE(w().ScreenButton(sc.screen)->isChecked());
    ASSERT_NE(program->screens().Form(sc.screen), nullptr);
    EXPECT_TRUE(program->screens().Form(sc.screen)->isVisible());
    EXPECT_TRUE(w().ScreenBar()->isEnabled());
}

// Twelve cases: screens 0 to 5, each by bar and by menu.
INSTANTIATE_TEST_SUITE_P(AllScreens, WindowSwitchTest,
                         ::testing::Values(SwitchCase{Via::Bar, 0}, SwitchCase{Via::Bar, 1}, SwitchCase{Via::Bar, 2},
                                           SwitchCase{Via::Bar, 3}, SwitchCase{Via::Bar, 4}, SwitchCase{Via::Bar, 5},
                                           SwitchCase{Via::Menu, 0}, SwitchCase{Via::Menu, 1},
                                           SwitchCase{Via::Menu, 2}, SwitchCase{Via::Menu, 3},
                                           SwitchCase{Via::Menu, 4}, SwitchCase{Via::Menu, 5}));

// The switch to the Analysis screen writes the setpoint of the tab in front into that
// tab's box; the screen's own activation follows once the switch has ended.
TEST_F(WindowTest, TheSwitchToAnalysisShowsTheFrontTabsSetpointInItsBox)
{
    program->Start(false);
    program->link.UnitSettings.SetValues[13] = 800; // set item 14: PF setpoint x 1000
    program->state.Tabs.AnalysisTab = tarn::metering::PfTab;
    // The switch itself must fill the PF tab's box, because that tab is in front.
    program->controller().ShowScreen(tarn::link::Screen::Analysis);
    tarn::metering::AnalysisForm* analysis = program->screens().AnalysisPage();
    ASSERT_NE(analysis, nullptr);
    // The 800 in set item 14 (index 13) is shown as 800 / 1000 = 0.8.
    EXPECT_EQ(analysis->Box(10)->text(), QStringLiteral("0.8"));
}

TEST_F(WindowTest, APressWhileBusyLeavesEverythingAsItWas)
{
    program->Start(false);
    {
        // A screen press made while a BusyPointer is alive must be ignored. The scope ends before
        // the checks.
        tarn::ui::BusyPointer busy;
        w().ScreenButton(4)->click();
    }
    EXPECT_FALSE(w().ScreenButton(4)->isChecked());
    EXPECT_TRUE(w().ScreenButton(0)->isChecked());
    EXPECT_EQ(pressedButtons(), 1);
    EXPECT_EQ(w().windowTitle(), Base); // no switch happened since start-up
}

TEST_F(WindowTest, ClosingTheWindowAndAnsweringNoKeepsItOpen)
{
    program->Start(false);
    ScriptedAnswerer boxes;
    // The exit question comes with the window title as its caption. Answering No makes close()
    // return false and leaves ended at 0.
    boxes.expect(QStringLiteral("Exit this application?"), Base, Answer::No);
    EXPECT_FALSE(w().close());
    EXPECT_TRUE(w().isVisible());
    EXPECT_EQ(ended, 0);
}

TEST_F(WindowTest, TheWindowKeepsItsNormalSize)
{
    program->Start(false);
    const double dpi = w().LogicalDpi();
    // The 300x200 request is expected to be undone back to the normal size, converted from twips
    // at the window's logical DPI.
    w().resize(300, 200);
    EXPECT_EQ(w().width(), TwipsToPixels(NormalWidthTwips, dpi));
    EXPECT_EQ(w().height(), TwipsToPixels(NormalHeightTwips, dpi));
}

struct GeometryCase {
    int width;
    int height;
    int screenWidth;
    int screenHeight;
    bool minimized;
    GeometryAction action;
};

class GeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryTest, OutsideTheBandTheWindowSnapsBackOrIsMaximized)
{
    const GeometryCase gc = GetParam();
    EXPECT_EQ(DecideGeometry(gc.width, gc.height, gc.screenWidth, gc.screenHeight, gc.minimized), gc.action);
}

// Sizes from 9500 to 9800 wide and 7100 to 7400 high keep the window. 9499 wide or 7401 high is
// one twip outside that band and normalizes. A minimized window is kept, even at 4000x3000. The
// last two cases differ only in screen height.
INSTANTIATE_TEST_SUITE_P(
    Sizes, GeometryTest,
    ::testing::Values(GeometryCase{9600, 7200, 19200, 14400, false, GeometryAction::Keep},
                      GeometryCase{9500, 7100, 19200, 14400, false, GeometryAction::Keep},
                      GeometryCase{9800, 7400, 19200, 14400, false, GeometryAction::Keep},
                      GeometryCase{9499, 7200, 19200, 14400, false, GeometryAction::Normalize},
                      GeometryCase{9600, 7401, 19200, 14400, false, GeometryAction::Normalize},
                      GeometryCase{4000, 3000, 19200, 14400, true, GeometryAction::Keep},
                      GeometryCase{9000, 7000, 9600, 7200, false, GeometryAction::Maximize},
                      // Only a screen smaller in both directions maximizes.
                      GeometryCase{9000, 7000, 9600, 9000, false, GeometryAction::Normalize}));

// A twip is 1/1440 inch. At 96 DPI, 9600 * 96 / 1440 = 640; at 120 DPI the same width is 800.
// Going back, 100 px at 144 DPI is 1000 twips.
TEST(TwipsTest, PixelsAndTwipsConvertWithTheLogicalDpi)
{
    EXPECT_EQ(TwipsToPixels(9600, 96), 640);
    EXPECT_EQ(TwipsToPixels(7200, 96), 480);
    EXPECT_EQ(TwipsToPixels(9600, 120), 800);
    EXPECT_EQ(PixelsToTwips(640, 96), 9600);
    EXPECT_EQ(PixelsToTwips(100, 144), 1000);
    // -25 * 96 / 1440 = -1.67 is expected as -2, so conversion rounds to the nearest pixel rather
    // than truncating toward zero.
    EXPECT_EQ(TwipsToPixels(-25, 96), -2);
}

TEST(BuildInfoTest, VersionTextsHaveTheirFixedWidths)
{
    // Major stays unpadded and the next parts are zero-padded to two digits: 1, 3, 0 gives 1, 03,
    // 00, and 12, 10, 7 gives 12.10.07.
    const BuildInfoTexts info = MakeBuildInfo(1, 3, 0);
    EXPECT_EQ(info, (BuildInfoTexts{"1", "03", "00", "03"}));
    EXPECT_EQ(ShortVersionText(info), QStringLiteral("1.03.00"));
    // The full text appends further fields to the short one; the test fixes them exactly as
    // written.
    EXPECT_EQ(FullVersionText(info), QStringLiteral("1.03.00.03.02"));
    EXPECT_EQ(ShortVersionText(MakeBuildInfo(12, 10, 7)), QStringLiteral("12.10.07"));
}

struct MouseCase {
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers keys;
    bool full;
};

class AboutMouseTest : public ::testing::TestWithParam<MouseCase> {};

TEST_P(AboutMouseTest, OnlyARightDragWithCtrlAndAltShowsTheFullVersion)
{
    const MouseCase mc = GetParam();
    const BuildInfoTexts info = MakeBuildInfo(1, 3, 0);
    AboutBox box(info);
    box.show();
    EXPECT_EQ(box.versionLabel()->text(), QStringLiteral("1.03.00"));
    // A move that no button triggered, carrying the held buttons and modifiers. The label must
    // switch only for the right button alone with exactly Ctrl and Alt.
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), box.versionLabel()->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                     mc.buttons, mc.keys);
    QCoreApplication::sendEvent(box.versionLabel(), &move);
    EXPECT_EQ(box.versionLabel()->text(), mc.full ? QStringLiteral("1.03.00.03.02") : QStringLiteral("1.03.00"));
}

// Each false case changes one thing from the single true case: an extra Shift, the left button,
// both buttons, Ctrl alone, or no button.
INSTANTIATE_TEST_SUITE_P(
    Moves, AboutMouseTest,
    ::testing::Values(MouseCase{Qt::RightButton, Qt::ControlModifier | Qt::AltModifier, true},
                      MouseCase{Qt::RightButton, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, false},
                      MouseCase{Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, false},
                      MouseCase{Qt::RightButton | Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, false},
                      MouseCase{Qt::RightButton, Qt::ControlModifier, false},
                      MouseCase{Qt::NoButton, Qt::ControlModifier | Qt::AltModifier, false}));

} // namespace
