/*
 * Tests the ResponseWindow terminal against a ScriptedRegulator linked as COM3. Without a logon
 * the terminal refuses to open. With GLOBAL access it opens the port, sends what is typed and
 * shows what arrives. Leaving it by either the Disabled action or the close box ends the
 * connection. A last test checks the WaitBox. The fixture picks the port and settings through the
 * window's menus before each test.
 */
#include "configurator/link/response_window.h"

#include "configurator/link/link_state.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/regulator_link.h"
#include "configurator/link/wait_box.h"
#include "tests/support/scripted_answerer.h"
#include "platform/ui/wait.h"
#include "tests/configurator/link/fakes/recording_main_window.h"
#include "tests/configurator/link/support/scripted_regulator.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace tarn::link;
using Chunk = ScriptedRegulator::Chunk;

namespace {

// Used both as the COM number and, less one, as the port menu index.
constexpr int kPort = 3;

class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a working pty no test can run, so setup stops here.
        ASSERT_TRUE(regulator.isValid());
        window.show();
        // The port menu lists ports in COM order, so index kPort - 1 selects COM3, which the open
        // test confirms through commPort().
        window.portMenu()->actions().at(kPort - 1)->trigger();
        window.settingsMenu()->actions().at(1)->trigger(); // "4800,N,8,1"
    }

    // Members are built in declaration order. The regulator, with its TARN_ROOT, exists before
    // anything opens a port, and the window is built last because it uses all the others.
    ScriptedRegulator regulator{kPort};
    LinkState state;
    PortHolder holder;
    RegulatorLink link{state, holder};
    fakes::RecordingMainWindow mainWindow;
    ResponseWindow window{state, holder, link, mainWindow};
};

TEST_F(TerminalTest, StaysClosedWithoutALogon)
{
    // No level, and each of these three words, all count as no logon.
    for (const char* level : {"", "Cancel", "Input Error", "READ ONLY"}) {
        state.AccessLevel = QString::fromLatin1(level);
        tarn::ui::ScriptedAnswerer boxes;
        // Each level must show exactly this box once, answered with Ok.
        boxes.expect(TerminalController::LogonNeededText(), "TarnQ750", tarn::ui::Answer::Ok);
        window.enabledAction()->trigger();
        EXPECT_FALSE(holder.isOpen()) << level;
        EXPECT_FALSE(state.CommPortOpen) << level;
        // A refused open leaves the actions as they were: Enabled still offered, Disabled still
        // greyed.
        EXPECT_TRUE(window.enabledAction()->isEnabled());
        EXPECT_FALSE(window.disabledAction()->isEnabled());
    }
}

TEST_F(TerminalTest, SendsWhatIsTypedAndShowsWhatArrives)
{
    regulator.setScript([](const QByteArray& line) -> QList<Chunk> {
        // Echoes the line, then the model text, then the end prompt, all in one chunk after 5 ms.
        return {{5, line + "\r\nModel: Tarn Q750\r\n> \n\r"}};
    });
    state.AccessLevel = "GLOBAL";
    window.enabledAction()->trigger();
    ASSERT_TRUE(holder.isOpen());
    EXPECT_TRUE(state.CommPortOpen);
    EXPECT_EQ(holder.port().commPort(), kPort);
    // While connected, Exit and the port menu are hidden so the port cannot be changed under the
    // open connection.
    EXPECT_FALSE(window.exitAction()->isVisible());
    EXPECT_FALSE(window.portMenu()->menuAction()->isVisible());
    EXPECT_FALSE(window.enabledAction()->isEnabled());
    EXPECT_TRUE(window.disabledAction()->isEnabled());

    QTest::keyClicks(window.screen(), "ver");
    QTest::keyClick(window.screen(), Qt::Key_Return);
    const auto shown = [&] { return window.screen()->toPlainText().contains("Model: Tarn Q750"); };
    // Waits up to 3000 ms for the text to appear, and prints the screen on failure.
    EXPECT_EQ(tarn::ui::WaitUntil(shown, 3000), tarn::ui::WaitEnd::Condition) << window.screen()->toPlainText().toStdString();
    // Return sends a bare CR, with no LF after it.
    EXPECT_EQ(regulator.received(), QByteArray("ver\r"));
}

TEST_F(TerminalTest, LeavingTheTerminalEndsTheConnection)
{
    const struct {
        const char* how;
        std::function<void(ResponseWindow&)> leave;
    } ways[] = {
        {"Disabled", [](ResponseWindow& w) { w.disabledAction()->trigger(); }},
        {"close box", [](ResponseWindow& w) { w.close(); }},
    };
    // Each way starts again: the previous way hid the window and released the port, so it is shown
    // and the port picked again.
    for (const auto& way : ways) {
        state.AccessLevel = "GLOBAL";
        mainWindow.calls.clear();
        window.show();
        window.portMenu()->actions().at(kPort - 1)->trigger();
        window.enabledAction()->trigger();
        ASSERT_TRUE(holder.isOpen()) << way.how;

        way.leave(window);
        EXPECT_FALSE(state.CommPortOpen) << way.how;
        EXPECT_FALSE(holder.isOpen()) << way.how;
        EXPECT_FALSE(window.isVisible()) << way.how;
        // The main window is told to switch its connection menus off.
        EXPECT_TRUE(mainWindow.calls.contains("ApplyConnectionMenus(false)")) << way.how;
        EXPECT_TRUE(window.enabledAction()->isEnabled()) << way.how;
        EXPECT_TRUE(window.exitAction()->isVisible()) << way.how;
        // A fresh port with its initial settings next time.
        EXPECT_EQ(holder.port().commPort(), 1) << way.how;
    }
}

// The close box is refused: close() returns false, and caption and progress survive. Only Hide()
// takes the box away.
TEST(WaitBox, TheCloseBoxLeavesItOnScreen)
{
    WaitBox box;
    box.SetCaption("Saving to EEPROM");
    box.Show();
    box.SetProgress(70);
    EXPECT_FALSE(box.close());
    EXPECT_TRUE(box.IsVisible());
    EXPECT_EQ(box.Caption(), "Saving to EEPROM");
    EXPECT_EQ(box.progress(), 70);
    box.SetProgress(500);
    // 500 is above the bar's range, so progress is clamped to ProgressMaximum.
    EXPECT_EQ(box.progress(), WaitBox::ProgressMaximum);
    box.Hide();
    EXPECT_FALSE(box.IsVisible());
}

} // namespace
