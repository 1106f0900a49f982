// The loader's windows as a user sees them: every visible control inside its window,
// whole and apart from its neighbours; the port list drops down as a bounded list with
// a scroll bar; on an X server with a window manager the main window gets its frame.
#include "loader/main_window.h"
#include "loader/port_dialog.h"
#include "loader/progress_window.h"
#include "loader/upgrade_display.h"
#include "platform/ui/form_style.h"
#include "tests/loader/loader_test_support.h"
#include "tests/support/layout_check.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

using namespace tarn::loader;

namespace {

// Joins the layout problems one per line for a gtest failure message.
std::string Report(const QStringList& problems)
{
    return problems.join(QLatin1Char('\n')).toStdString();
}

// Members are built in declaration order. root and context therefore exist before window, whose
// constructor takes the context and root.path().
class LoaderLayoutTest : public ::testing::Test {
protected:
    LoaderLayoutTest() : window(context, root.path()) {}

    test::TempRoot root;
    LoaderContext context;
    MDI_ORVA window;
};

TEST_F(LoaderLayoutTest, EveryWindowShowsItsControlsWholeAndApart)
{
    window.show();
    // Real-length text in the list and the status bar, so the layout is checked with content
    // rather than empty.
    window.addListItem(InfoList::Current, QStringLiteral("Model: Tarn Q750   Serial: 0012345   Version 1.06.02"));
    window.showStatus(QStringLiteral("Welcome to the Quill Runner!"));
    QApplication::processEvents();
    EXPECT_EQ(window.font().pointSize(), tarn::ui::FormFont().pointSize());
    // gtest evaluates the streamed message only on failure, so the second LayoutProblems call runs
    // just to report.
    EXPECT_TRUE(tarn::test::LayoutProblems(*window.centralWidget(), *window.centralWidget()).isEmpty())
        << Report(tarn::test::LayoutProblems(*window.centralWidget(), *window.centralWidget()));

    window.showPortDialog();
    // ASSERT_NE ends the test here, so a null dialog is never dereferenced below.
    C_Config* port = window.portDialog();
    ASSERT_NE(port, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(tarn::test::LayoutProblems(*port, *port).isEmpty()) << Report(tarn::test::LayoutProblems(*port, *port));
    port->close();

    frmProgress progress(&window);
    progress.start(root.file(QStringLiteral("TQ750_106.hex")), 123456, 100);
    progress.show();
    QApplication::processEvents();
    EXPECT_TRUE(tarn::test::LayoutProblems(progress, progress).isEmpty())
        << Report(tarn::test::LayoutProblems(progress, progress));
    progress.hide();

    // One row of three strings, enough to lay out the display's columns.
    frmUpgradeDisplay display({{QStringLiteral("0012345"), QStringLiteral("Q750-A"), QStringLiteral("Q750-A2")}},
                              &window);
    display.show();
    QApplication::processEvents();
    EXPECT_TRUE(tarn::test::LayoutProblems(display, display).isEmpty())
        << Report(tarn::test::LayoutProblems(display, display));
}

TEST_F(LoaderLayoutTest, TheSerialPortListDropsDownAsABoundedListWithAScrollBar)
{
    window.show();
    window.showPortDialog();
    C_Config* port = window.portDialog();
    ASSERT_NE(port, nullptr);
    QComboBox* ports = port->cboComPort;
    // The list holds 255 port entries, far more than the bounded popup can show at once.
    ASSERT_EQ(ports->count(), 255);
    ports->showPopup();
    // Processing events after showPopup gives the popup's view its real geometry before it is
    // measured.
    QApplication::processEvents();
    QAbstractItemView* rows = ports->view();
    // The first row's height sets the bound. At 20 px a row, the view may be at most 240 px tall,
    // so 255 entries need the scroll bar checked next.
    const int rowHeight = rows->sizeHintForRow(0);
    ASSERT_GT(rowHeight, 0);
    EXPECT_LE(rows->height(), 12 * rowHeight);
    EXPECT_TRUE(rows->verticalScrollBar()->isVisible());
    ports->hidePopup();
}

TEST_F(LoaderLayoutTest, TheWindowManagerGivesTheMainWindowItsFrame)
{
    // Frame margins come from a window manager, which only the xcb platform is expected to have
    // here.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server with a window manager";
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The window manager reparents the window into a frame with a title bar.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.windowHandle()->frameMargins().top() > 0; }, 10000));
    EXPECT_TRUE(window.windowFlags() & Qt::WindowTitleHint);
    EXPECT_FALSE(window.windowFlags() & Qt::FramelessWindowHint);
    // The 200 ms pause lets the frame paint before the screen is grabbed.
    QTest::qWait(200);
        // The window's geometry grown by its frame margins gives the framed rectangle in screen
        // coordinates.
        const QRect frame = window.geometry().marginsAdded(window.windowHandle()->frameMargins());
    const QString shot = QStringLiteral(LOADER_SHOT_DIR "/quillon-main-window-xcb.png");
    // grabWindow with id 0 grabs from the whole screen, cut to the framed rectangle, and saves it
    // under LOADER_SHOT_DIR.
    EXPECT_TRUE(window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(shot));
}

} // namespace
