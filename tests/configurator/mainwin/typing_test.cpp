// The configurator as an engineer types into it, connected to the simulated regulator:
// real mouse clicks and keys through the window system, real message boxes answered
// from the keyboard, and the simulator's wire log as the record of what reached the
// regulator. Under Xvfb with a window manager only.
#include "configurator/link/connection/communications_dialog.h"
#include "configurator/link/connection/password_dialog.h"
#include "configurator/mainwin/main_window.h"
#include "configurator/mainwin/program.h"
#include "configurator/mainwin/settings_screens.h"
#include "configurator/screens/select_on_click_box.h"
#include "platform/ui/message_box.h"
#include "tests/configurator/mainwin/support/dialog_driver.h"
#include "tests/configurator/mainwin/support/menu_connection.h"
#include "tests/configurator/mainwin/support/recording_parts.h"
#include "tests/configurator/mainwin/support/regsim_parts.h"
#include "tests/support/line_edit_points.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>

namespace {

using tarn::screens::SelectOnClickBox;

// Far beyond what a loaded machine adds to a step; a passing test never waits for it.
constexpr int ConditionWaitMs = 60000;

QWindow* MainWindowHandle(tarn::mainwin::Program& program)
{
    return program.window().windowHandle();
}

// Answers every real message box by Enter, as the engineer does, once the box is the
// active window; notes each box's title.
class KeyboardAnswerer {
public:
    KeyboardAnswerer() : scripted_(tarn::ui::installAnswerer(nullptr))
    {
        look_.setInterval(20);
        QObject::connect(&look_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || !box->windowHandle())
                return;
            if (box != answering_) {
                // A loaded window manager may be slow to hand the new box the keyboard:
                // the hand waits for it, and after a while asks for it as a click would.
                if (!box->isActiveWindow()) {
                    if (!waitingSince_.isValid())
                        waitingSince_.start();
                    else if (waitingSince_.elapsed() > kPatienceMs)
                        box->activateWindow();
                    return;
                }
                waitingSince_.invalidate();
                answering_ = box;
                titles << box->windowTitle();
                pressedAt_.start();
                QTest::keyClick(box->windowHandle(), Qt::Key_Return);
            } else if (pressedAt_.elapsed() > kPatienceMs && box->isActiveWindow()) {
                // Still there long after Enter: the key went astray; press it again.
                pressedAt_.start();
                QTest::keyClick(box->windowHandle(), Qt::Key_Return);
            }
        });
        look_.start();
    }
    ~KeyboardAnswerer() { tarn::ui::installAnswerer(scripted_); }
    KeyboardAnswerer(const KeyboardAnswerer&) = delete;
    KeyboardAnswerer& operator=(const KeyboardAnswerer&) = delete;

    QStringList titles;

private:
    static constexpr qint64 kPatienceMs = 3000;
    tarn::ui::BoxAnswerer* scripted_;
    QTimer look_;
    QPointer<QMessageBox> answering_;
    QElapsedTimer waitingSince_;
    QElapsedTimer pressedAt_;
};

// Answers every box at once with its first button and notes its title: for the sweep
// over every number box, where a real window for each box would only cost time.
class TitleNotingAnswerer : public tarn::ui::BoxAnswerer {
public:
    TitleNotingAnswerer() : previous_(tarn::ui::installAnswerer(this)) {}
    ~TitleNotingAnswerer() override { tarn::ui::installAnswerer(previous_); }
    TitleNotingAnswerer(const TitleNotingAnswerer&) = delete;
    TitleNotingAnswerer& operator=(const TitleNotingAnswerer&) = delete;

    tarn::ui::Answer answerMessage(const QString&, const QString& title, tarn::ui::Icon, tarn::ui::Buttons,
                                   tarn::ui::Answer) override
    {
        titles << title;
        return tarn::ui::Answer::Ok;
    }

    QStringList titles;

private:
    tarn::ui::BoxAnswerer* previous_;
};

class TypingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "real keys, clicks and message boxes need an X server with a window manager";
        ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
        ASSERT_TRUE(sim.setItem(QStringLiteral("cnf"), 6, 1)); // VAR/PF controls available
        mainwin_test::InstallPassword(mainwin_test::TestPassword);
        program = std::make_unique<tarn::mainwin::Program>(std::make_unique<mainwin_test::NoLoader>());
        program->window().SetEndProgram([this] { ended = true; });
        program->Start(false);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&program->window(), ConditionWaitMs));
        mainwin_test::ConnectThroughTheMenu(*program, driver);
        ASSERT_TRUE(program->link.CommPortOpen);
        ASSERT_TRUE(QTest::qWaitFor([&] { return program->window().isActiveWindow(); }, ConditionWaitMs));
    }

    void TearDown() override
    {
        if (!program || ended)
            return;
        KeyboardAnswerer answers;
        program->window().Action(QStringLiteral("mnuFileExit"))->trigger();
    }

    QStringList heardSince(int from) const { return sim.heardLines().mid(from); }

    // Waits until the simulator has heard `line` after line `from`.
    bool hears(const QString& line, int from) const
    {
        return QTest::qWaitFor([&] { return heardSince(from).contains(line); }, ConditionWaitMs);
    }

    // A real click into the box, as the engineer gives it the focus.
    static void click(SelectOnClickBox& box)
    {
        QTest::mouseClick(&box, Qt::LeftButton, {}, tarn::test::AfterFirstCharacter(box));
    }

    // Keys through the window system to whatever has the keyboard there.
    void type(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(MainWindowHandle(*program), Qt::Key(c.toUpper().unicode()), Qt::NoModifier);
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(MainWindowHandle(*program), key, modifiers);
    }

    // The number boxes of `form` the engineer can reach now: shown and enabled.
    static QList<SelectOnClickBox*> reachableBoxes(QWidget& form)
    {
        QList<SelectOnClickBox*> boxes;
        for (SelectOnClickBox* box : form.findChildren<SelectOnClickBox*>()) {
            if (box->isVisible() && box->isEnabled() && !box->isReadOnly())
                boxes << box;
        }
        return boxes;
    }

    // Every reachable number box of `form`: "-" and Enter bring the Input Error box;
    // once it is answered the box has the focus and its whole text selected, so a digit
    // typed then is the box's whole text.
    void refuseInEveryBox(QWidget& form, const QString& screen, int& boxesTried, int& inputErrors)
    {
        for (SelectOnClickBox* box : reachableBoxes(form)) {
            SCOPED_TRACE((screen + QLatin1Char(' ') + box->objectName()).toStdString());
            const QString old = box->text();
            TitleNotingAnswerer answers;
            click(*box);
            ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, ConditionWaitMs));
            type(QStringLiteral("-"));
            press(Qt::Key_Return);
            // Refused: the old value is back (a box whose range is a single point
            // refuses without a box).
            ASSERT_TRUE(QTest::qWaitFor([&] { return box->text() != QStringLiteral("-"); }, ConditionWaitMs));
            EXPECT_TRUE(answers.titles.isEmpty() || answers.titles == QStringList{QStringLiteral("Input Error")})
                << answers.titles.join(u'|').toStdString();
            ++boxesTried;
            // A box the screen fills itself (no range of its own) brings no Input Error.
            if (answers.titles.isEmpty()) {
                box->setText(old);
                continue;
            }
            ++inputErrors;
            ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, ConditionWaitMs));
            EXPECT_FALSE(box->text().isEmpty());
            EXPECT_EQ(box->selectedText().toStdString(), box->text().toStdString())
                << "caret at " << box->cursorPosition();
            type(QStringLiteral("1"));
            EXPECT_EQ(box->text().toStdString(), "1");
            // Back to what it held, so that leaving it checks a value it accepts.
            box->setText(old);
        }
    }

    tarn::test::PatientReplies patience;
    tarn::test::RegSim sim; // COM1 in a fresh machine root
    std::unique_ptr<tarn::mainwin::Program> program;
    mainwin_test::DialogDriver driver;
    bool ended = false;
};

// Runs `steps` while the screen's loop runs (it runs inside the press of its button),
// then ends the loop from the Screens menu.
void DuringLoop(tarn::mainwin::Program& program, tarn::test::RegSim& sim, int screen, const QByteArray& line,
                const std::function<void()>& steps)
{
    bool done = false;
    QTimer look;
    look.setInterval(50);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (sim.heard().count(line) < 1)
            return;
        look.stop();
        steps();
        done = true;
        program.window().ScreenMenuAction(0)->trigger();
    });
    look.start();
    QTest::mouseClick(program.window().ScreenButton(screen), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, ConditionWaitMs)) << "the loop of screen " << screen << " did not run";
    if (program.state.CurrentScreen != tarn::link::Screen::SystemConfig)
        program.window().ScreenMenuAction(0)->trigger();
}

TEST_F(TypingTest, AfterAnInputErrorTheWholeTextIsSelectedInEveryNumberBoxOfEveryScreen)
{
    int boxesTried = 0;
    int inputErrors = 0;
    const std::pair<int, const char*> settingsScreens[] = {
        {0, "System Configuration"}, {1, "Setting Adjustments"}, {2, "Control Gain"}, {4, "Protection"}};
    for (const auto& [screen, name] : settingsScreens) {
        QTest::mouseClick(program->window().ScreenButton(screen), Qt::LeftButton);
        QWidget* form = program->screens().Form(screen);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->isVisible(); }, ConditionWaitMs)) << name;
        const QList<QTabWidget*> tabs = form->findChildren<QTabWidget*>();
        if (tabs.isEmpty()) {
            refuseInEveryBox(*form, QString::fromLatin1(name), boxesTried, inputErrors);
            continue;
        }
        for (int tab = 0; tab < tabs.front()->count(); ++tab) {
            tabs.front()->setCurrentIndex(tab);
            refuseInEveryBox(*form, QStringLiteral("%1 tab %2").arg(QString::fromLatin1(name)).arg(tab), boxesTried,
                             inputErrors);
        }
    }
    DuringLoop(*program, sim, 5, "PCMT\r", [&] {
        refuseInEveryBox(*program->screens().Form(5), QStringLiteral("Metering"), boxesTried, inputErrors);
    });
    DuringLoop(*program, sim, 3, "PCET\r", [&] {
        QWidget* analysis = program->screens().Form(3);
        const QList<QTabWidget*> tabs = analysis->findChildren<QTabWidget*>();
        ASSERT_FALSE(tabs.isEmpty());
        for (int tab = 0; tab < tabs.front()->count(); ++tab) {
            tabs.front()->setCurrentIndex(tab);
            refuseInEveryBox(*analysis, QStringLiteral("Analysis tab %1").arg(tab), boxesTried, inputErrors);
        }
    });
    EXPECT_GT(boxesTried, 40);
    EXPECT_GT(inputErrors, 20) << boxesTried << " boxes tried";
    std::cout << boxesTried << " boxes tried, " << inputErrors << " refused with an Input Error box\n";
}

// The engineer's case on the wire: Stability Range 2, "99" refused, then "1" typed and
// Enter sends a range of 1, not 21; the same after a refusal on leaving the box by Tab.
TEST_F(TypingTest, TheValueTypedAfterAnInputErrorIsTheOneSent)
{
    QTest::mouseClick(program->window().ScreenButton(2), Qt::LeftButton);
    QWidget* form = program->screens().Form(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isVisible(); }, ConditionWaitMs));
    auto* range = form->findChild<SelectOnClickBox*>(QStringLiteral("txtGeneric_0"));
    ASSERT_NE(range, nullptr);
    for (const Qt::Key leave : {Qt::Key_Return, Qt::Key_Tab}) {
        SCOPED_TRACE(leave == Qt::Key_Return ? "Enter" : "Tab");
        const int from = int(sim.heardLines().size());
        KeyboardAnswerer answers;
        click(*range);
        ASSERT_TRUE(QTest::qWaitFor([&] { return range->hasFocus(); }, ConditionWaitMs));
        type(QStringLiteral("99"));
        press(leave);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.titles.isEmpty() && !QApplication::activeModalWidget(); },
                                    ConditionWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return range->hasFocus(); }, ConditionWaitMs));
        type(QStringLiteral("1"));
        press(Qt::Key_Return);
        EXPECT_TRUE(hears(QStringLiteral("Edit reg 11=100"), from)) << heardSince(from).join(u'|').toStdString();
        EXPECT_FALSE(heardSince(from).contains(QStringLiteral("Edit reg 11=2100")));
        EXPECT_EQ(answers.titles.join(u'|').toStdString(), "Input Error");
        // Another value for the next round: the sent "1" is still in the box.
        press(Qt::Key_Backspace);
        type(QStringLiteral("2"));
        press(Qt::Key_Return);
        ASSERT_TRUE(hears(QStringLiteral("Edit reg 11=200"), from));
    }
}

enum class Way { KeyboardMnemonics, KeyboardArrows, Mouse, WindowClose };
enum class Ending { CloseCommPort, Exit };

struct EndCase {
    const char* name;
    Ending ending;
    Way way;
};

class EndWhileABoxHasTheFocus : public TypingTest, public ::testing::WithParamInterface<EndCase> {
protected:
    // Opens the menu titled `menuTitle` and chooses `entry` the chosen way.
    void choose(Way way, const QString& menuTitle, const QString& entryName)
    {
        QMenuBar* bar = program->window().menuBar();
        QMenu* menu = nullptr;
        for (QAction* action : bar->actions()) {
            if (action->menu() && action->text().remove(u'&') == menuTitle)
                menu = action->menu();
        }
        ASSERT_NE(menu, nullptr) << menuTitle.toStdString();
        QAction* entry = program->window().Action(entryName);
        ASSERT_NE(entry, nullptr);
        const QChar menuKey = menu->title().at(menu->title().indexOf(u'&') + 1);
        const QChar entryKey = entry->text().at(entry->text().indexOf(u'&') + 1);
        switch (way) {
        case Way::KeyboardMnemonics:
            press(Qt::Key(menuKey.toUpper().unicode()), Qt::AltModifier);
            ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, ConditionWaitMs));
            press(Qt::Key(entryKey.toUpper().unicode()));
            break;
        case Way::KeyboardArrows: {
            press(Qt::Key(menuKey.toUpper().unicode()), Qt::AltModifier);
            ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, ConditionWaitMs));
            ASSERT_TRUE(QTest::qWaitFor([&] { return menu->activeAction() != nullptr; }, ConditionWaitMs));
            while (menu->activeAction() != entry) {
                const QAction* before = menu->activeAction();
                press(Qt::Key_Down);
                ASSERT_NE(menu->activeAction(), before);
            }
            press(Qt::Key_Return);
            break;
        }
        case Way::Mouse: {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
            ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, ConditionWaitMs));
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
            break;
        }
        case Way::WindowClose:
            MainWindowHandle(*program)->close();
            break;
        }
    }
};

// Generator PT Ratio 3 typed and sent by Enter, the box keeps the focus; then the close
// or Exit: from the moment it begins until the port closes the regulator hears only the
// close's own lines, never the box's value again nor a screen's reads.
TEST_P(EndWhileABoxHasTheFocus, NothingIsSentOnceTheEndBegins)
{
    const EndCase c = GetParam();
    QWidget* form = program->screens().Form(0);
    ASSERT_TRUE(form && form->isVisible());
    auto* ratio = form->findChild<SelectOnClickBox*>(QStringLiteral("txtGeneric_0"));
    ASSERT_NE(ratio, nullptr);
    const int from = int(sim.heardLines().size());
    click(*ratio);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ratio->hasFocus(); }, ConditionWaitMs));
    type(QStringLiteral("3"));
    press(Qt::Key_Return);
    ASSERT_TRUE(hears(QStringLiteral("Edit cnf 14=300"), from)) << heardSince(from).join(u'|').toStdString();
    // The send's read-back is whole before the end begins.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !program->link.CommBusy && !program->exchange().exchangeInFlight(); },
                                ConditionWaitMs));
    // The wait box of the send has gone and the window has the keyboard again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ratio->hasFocus(); }, ConditionWaitMs));
    const int sent = int(sim.heardLines().size());

    KeyboardAnswerer answers;
    // The engineer's hands go on while the end runs: once the EEPROM question is
    // answered, Enter and a digit again and again into the window, where the ratio box
    // still has the focus, until the port is closed.
    int keysDuringTheEnd = 0;
    QTimer hands;
    hands.setInterval(30);
    QObject::connect(&hands, &QTimer::timeout, [&] {
        if (answers.titles.isEmpty() || QApplication::activeModalWidget() || !program->link.CommPortOpen)
            return;
        QTest::keyClick(MainWindowHandle(*program), Qt::Key_5);
        QTest::keyClick(MainWindowHandle(*program), Qt::Key_Return);
        ++keysDuringTheEnd;
    });
    hands.start();
    if (c.ending == Ending::CloseCommPort)
        choose(c.way, QStringLiteral("Communications"), QStringLiteral("mnuCommClose"));
    else
        choose(c.way, QStringLiteral("File"), QStringLiteral("mnuFileExit"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !program->link.CommPortOpen && !QApplication::activeModalWidget(); },
                                ConditionWaitMs))
        << answers.titles.join(u'|').toStdString();
    hands.stop();
    EXPECT_GT(keysDuringTheEnd, 0) << "the end gave the hands no time to type";
    if (c.ending == Ending::Exit)
        EXPECT_TRUE(ended);
    else
        EXPECT_EQ(answers.titles.last(), QStringLiteral("Comm Closed"));
    // Let whatever a stray handler would still send reach the event loop.
    QApplication::processEvents();

    const QStringList after = heardSince(sent);
    for (const QString& line : after) {
        EXPECT_FALSE(line.startsWith(QLatin1String("Edit ")) || line.startsWith(QLatin1String("Read ")))
            << "sent after the end began: " << after.join(u'|').toStdString();
    }
    if (c.ending == Ending::CloseCommPort) {
        ASSERT_FALSE(after.isEmpty());
        EXPECT_EQ(after.last(), QStringLiteral("help")) << after.join(u'|').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EndWhileABoxHasTheFocus,
    ::testing::Values(EndCase{"CloseFromTheKeyboardMenu", Ending::CloseCommPort, Way::KeyboardMnemonics},
                      EndCase{"CloseFromTheKeyboardMenuByArrowsAndEnter", Ending::CloseCommPort, Way::KeyboardArrows},
                      EndCase{"CloseFromTheMouseMenu", Ending::CloseCommPort, Way::Mouse},
                      EndCase{"ExitFromTheKeyboardMenu", Ending::Exit, Way::KeyboardMnemonics},
                      EndCase{"ExitFromTheKeyboardMenuByArrowsAndEnter", Ending::Exit, Way::KeyboardArrows},
                      EndCase{"ExitFromTheMouseMenu", Ending::Exit, Way::Mouse},
                      EndCase{"ExitByClosingTheWindow", Ending::Exit, Way::WindowClose}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

} // namespace
