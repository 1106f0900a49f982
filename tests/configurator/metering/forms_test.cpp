// The Metering and Analysis forms bound to their controllers: typing into a real box,
// turning a real knob, and a picture of each screen for a reviewer.
#include "configurator/link/connection/connection_state.h"
#include "configurator/metering/analysis_form.h"
#include "configurator/metering/knob.h"
#include "configurator/metering/lamp.h"
#include "configurator/metering/metering_form.h"
#include "configurator/metering/metering_loop.h"
#include "tests/support/line_edit_points.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/link/transfer/support/offline_context.h"
#include "tests/configurator/metering/support/metering_fixture.h"

#include <QApplication>
#include <QDial>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tarn::metering::test {
namespace {

// The forms run over an offline context with no regulator. The constructor puts a nominal of 1200
// in item 2 and limits of 108 and 132 in items 3 and 4, and every AVR expectation below relies on
// them.
class FormsTest : public ::testing::Test {
protected:
    FormsTest()
    {
        auto& set = offline.state.UnitSettings.SetValues;
        set[1] = 1200;
        set[2] = 108;
        set[3] = 132;
    }

    // Shows the form and puts the focus into one of its boxes, as a click would.
    static NumberBox* focusBox(QWidget& form, NumberBox* box)
    {
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        // Clearing the current focus first makes setFocus a real focus change, so the box gets its
        // focus-in.
        if (QWidget* current = QApplication::focusWidget())
            current->clearFocus();
        // MouseFocusReason makes the focus arrive as a click would give it.
        box->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        return box;
    }

    static QString picturesFolder()
    {
        // Pictures go beside the build folder: TARN_BIN_DIR if it is set, else the working folder,
        // then ../screen-pictures.
        const QString folder = QDir(qEnvironmentVariable("TARN_BIN_DIR", QDir::currentPath()))
                                   .absoluteFilePath(QStringLiteral("../screen-pictures"));
        EXPECT_TRUE(QDir().mkpath(folder));
        return folder;
    }

    tarn::link::test::OfflineContext offline;
    tarn::link::ConnectionState connectionState;
    MeteringState metering;
    tarn::screens::ScreenTabs tabs;
    tarn::screens::EditingState editing;
    MeteringContext context{offline.traffic, connectionState, metering, tabs};
    // Shared by every test. A test that expects a box calls expect before the action and verify
    // after it.
    tarn::ui::ScriptedAnswerer boxes;
};

TEST_F(FormsTest, TypingAndEnterInASetpointBoxStoreTheValue)
{
    MeteringForm form{context, editing};
    form.Controller().RefreshTextBoxes();
    NumberBox* box = focusBox(form, form.Box(20));
    ASSERT_TRUE(box->hasFocus());
    EXPECT_EQ(box->selectedText(), box->text()); // the whole text is selected on focus
    // Letters are dropped as they are typed, and the typing replaces the selected text, leaving
    // 121.5. Enter stores 1215 in item 2.
    QTest::keyClicks(box, QStringLiteral("12x1.5a"));
    EXPECT_EQ(box->text(), QStringLiteral("121.5")); // the filter dropped the letters
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(offline.state.UnitSettings.SetValues[1], 1215);
    EXPECT_EQ(editing.ActiveBoxIndex, 20);

    // Out of range: the exact error, the old value back, nothing stored.
    box->selectAll();
    // The text is selected first, so 140 replaces 121.5; 140 is above the max of 132 in item 4.
    QTest::keyClicks(box, QStringLiteral("140"));
    boxes.expect(QStringLiteral("The input value is out of the range\r\n          Max Value: 132\r\n"
                                "           Min Value: 108"),
                 QStringLiteral("Input Error"));
    QTest::keyClick(box, Qt::Key_Return);
    boxes.verify();
    EXPECT_EQ(offline.state.UnitSettings.SetValues[1], 1215);
}

// A click into a box that has not the focus selects its whole text, so what is typed
// replaces the value; the click lands just after the first character.
TEST_F(FormsTest, AClickThatGivesASetpointBoxTheFocusSelectsItsText)
{
    MeteringForm meteringForm{context, editing};
    meteringForm.Controller().RefreshTextBoxes();
    AnalysisForm analysisForm{context, editing};
    // The Analysis controller is not activated here, so its box is given text directly; the check
    // needs a box that is not empty.
    analysisForm.Box(3)->setText(QStringLiteral("126.0"));
    const std::pair<QWidget*, NumberBox*> cases[] = {{&meteringForm, meteringForm.Box(20)},
                                                     {&analysisForm, analysisForm.Box(3)}};
    for (const auto& [form, box] : cases) {
        SCOPED_TRACE(box->objectName().toStdString());
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        if (QWidget* current = QApplication::focusWidget())
            current->clearFocus();
        // AfterFirstCharacter puts the click inside the text, where a plain click on a line edit
        // sets the cursor. Full selection therefore shows the focus-in handling ran.
        QTest::mouseClick(box, Qt::LeftButton, {}, tarn::test::AfterFirstCharacter(*box));
        ASSERT_TRUE(box->hasFocus());
        EXPECT_FALSE(box->text().isEmpty());
        EXPECT_EQ(box->selectedText(), box->text());
        QTest::keyClicks(box, QStringLiteral("12"));
        // Typing replaces the whole selection, so only 12 remains.
        EXPECT_EQ(box->text(), QStringLiteral("12"));
        // The form is hidden so the next one can become the active window.
        form->hide();
    }
}

TEST_F(FormsTest, OptionsShownFromCodeRunNoHandler)
{
    MeteringForm form{context, editing};
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Edits are enabled before the calls made from code, so an unchanged SysValues[5] means their
    // handler did not run, not that it was refused.
    offline.state.EditsEnabled = true;
    form.ShowOperatingOption(2);
    form.ShowVoltageMatchingOption(1);
    EXPECT_TRUE(form.OperatingOption(2)->isChecked());
    EXPECT_TRUE(form.VoltageMatchingOption(1)->isChecked());
    EXPECT_EQ(offline.state.UnitSettings.SysValues[5], 0); // no offline action ran

    // A user's click does run it: no connection, so the message and the model.
    boxes.expect(NoCommunicationText, QStringLiteral("TarnQ750"));
    // A real click on option 1 runs the handler. With no connection it shows the message, stores 1
    // at SysValues[5] and turns lamp 1 green.
    QTest::mouseClick(form.OperatingOption(1), Qt::LeftButton);
    boxes.verify();
    EXPECT_EQ(offline.state.UnitSettings.SysValues[5], 1);
    EXPECT_EQ(form.OperatingModeLamp(1)->Colour(), LampColour::Green);
}

TEST_F(FormsTest, TurningTheKnobMovesTheMeterValue)
{
    AnalysisForm form{context, editing};
    AnalysisController& analysis = form.Controller();
    analysis.fields().tabs[AvrTab].Nominal = 1200;
    analysis.fields().tabs[AvrTab].MeterValue = 120;
    analysis.InitializeTab(AvrTab);
    analysis.ProcessTab(AvrTab);
    Knob* knob = form.TabKnob(AvrTab);
    EXPECT_DOUBLE_EQ(knob->Minimum(), 108);
    EXPECT_DOUBLE_EQ(knob->Maximum(), 132);
    EXPECT_DOUBLE_EQ(knob->Value(), 120);

    // One page step moves the pointer from 120 to 125 and the meter value with it. Box 23 shows it
    // right-aligned as " 125".
    knob->Dial()->triggerAction(QAbstractSlider::SliderPageStepAdd); // one major tick
    EXPECT_DOUBLE_EQ(analysis.fields().tabs[AvrTab].MeterValue, 125);
    EXPECT_EQ(form.Box(23)->text(), QStringLiteral(" 125"));
    // Key_Down is a single step, from 125 to 124.9.
    QTest::keyClick(knob->Dial(), Qt::Key_Down); // one step at the tab's resolution
    EXPECT_DOUBLE_EQ(analysis.fields().tabs[AvrTab].MeterValue, 124.9);

    // The pointer set from code reports nothing back.
    form.SetKnobValue(AvrTab, 110);
    EXPECT_DOUBLE_EQ(knob->Value(), 110);
    EXPECT_DOUBLE_EQ(analysis.fields().tabs[AvrTab].MeterValue, 124.9);
    // Beyond the axis the pointer stops at its end.
    form.SetKnobValue(AvrTab, 500);
    EXPECT_DOUBLE_EQ(knob->Value(), 132);
}

TEST_F(FormsTest, StepButtonsDrawnFromCodeRunNoHandler)
{
    AnalysisForm form{context, editing};
    // Drawing the button from code checks and unchecks it without a press reaching the controller.
    form.SetStepButton(FcrTab, 1, true);
    EXPECT_TRUE(form.StepButton(FcrTab, 1)->isChecked());
    form.SetStepButton(FcrTab, 1, false);
    EXPECT_FALSE(form.StepButton(FcrTab, 1)->isChecked());
}

TEST_F(FormsTest, PicturesOfBothScreens)
{
    const QString folder = picturesFolder();
    auto& u = offline.state.UnitSettings;
    // Model values set before Load and Activate so that both pictures show lamps and highlighted
    // boxes rather than blank defaults.
    u.SysValues[4] = 2;
    u.SysValues[5] = 1;
    u.SetValues[13] = 950;
    u.CnfValues[5] = 1;
    u.CnfValues[6] = 1;

    MeteringForm meteringForm{context, editing};
    // Load comes before Activate, so activation works on the model just loaded.
    meteringForm.Controller().Load();
    meteringForm.Controller().Activate();
    meteringForm.SetValueLabel(0, QStringLiteral("480"));
    meteringForm.SetSignalLamp(1, LampColour::Red);
    meteringForm.SetMeteringSignal(LampColour::Yellow, LampColour::Green);
    AnalysisForm analysisForm{context, editing};
    analysisForm.Controller().Activate();

    const std::pair<QWidget*, QString> forms[] = {{&meteringForm, MeteringScreenName},
                                                  {&analysisForm, AnalysisScreenName}};
    for (const auto& [form, name] : forms) {
        // adjustSize gives each form its preferred size before the grab, so the picture shows the
        // whole layout.
        form->adjustSize();
        form->show();
        QApplication::processEvents();
        const QString file = QDir(folder).absoluteFilePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(form->grab().save(file)) << file.toStdString();
        EXPECT_TRUE(QFileInfo::exists(file));
        form->hide();
    }
    // Activation showed the model: PF mode in AVR highlights the power-factor box.
    EXPECT_EQ(meteringForm.Box(23)->palette().color(QPalette::Base), QColor(0, 255, 0));
    // The setpoint box is left on the plain white base while the power-factor box is green.
    EXPECT_EQ(meteringForm.Box(20)->palette().color(QPalette::Base), QColor(Qt::white));
}

// The same forms with the regulator behind them: what the user does reaches the wire.
class OnlineFormsTest : public MeteringRegsimTest {
protected:
    // Extends MeteringRegsimTest, which supplies the context, state, window and simulator used
    // below.
    tarn::ui::ScriptedAnswerer boxes;
};

TEST_F(OnlineFormsTest, EnterInASetpointBoxSendsTheSetting)
{
    start();
    state.UnitSettings.SetValues[2] = 108;
    state.UnitSettings.SetValues[3] = 132;
    MeteringForm form{context, editing};
    form.Controller().RefreshTextBoxes();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Same focus steps as focusBox, which belongs to the offline fixture.
    if (QWidget* current = QApplication::focusWidget())
        current->clearFocus();
    NumberBox* box = form.Box(20);
    box->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    const qsizetype before = heardLines().size();
    QTest::keyClicks(box, QStringLiteral("121.5"));
    QTest::keyClick(box, Qt::Key_Return);
    // Enter sends the edit and then reads the item back; the box still shows 121.5 afterwards.
    EXPECT_EQ(heardSince(before), (QStringList{"Edit set 2=1215", "Read set 2="}));
    EXPECT_EQ(box->text(), QStringLiteral("121.5"));
}

TEST_F(OnlineFormsTest, StepButtonAndSendPutTheEditLineOnTheWire)
{
    start();
    ASSERT_TRUE(sim->setItem(QStringLiteral("set"), 2, 1200));
    state.UnitSettings.SetValues[2] = 108;
    state.UnitSettings.SetValues[3] = 132;
    window.currentScreenName = AnalysisScreenName;
    window.currentScreenTag = tarn::link::Screen::Analysis;
    metering.RequestedScreen = tarn::link::Screen::SystemConfig; // the step-response loop ends at its first check
    AnalysisForm form{context, editing};
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Activate lights the AVR tab's Nominal button, element 0.
    form.Controller().Activate();
    EXPECT_TRUE(form.StepButton(AvrTab, 0)->isChecked());

    qsizetype before = heardLines().size();
    // The increment press sends 1320 and moves the knob to 132.
    QTest::mouseClick(form.StepButton(AvrTab, 1), Qt::LeftButton);
    EXPECT_EQ(heardSince(before), QStringList{"EDIT SET 2=1320"});
    EXPECT_DOUBLE_EQ(form.TabKnob(AvrTab)->Value(), 132);

    // One page step down from 132 is 127. The Send button sends it as EDIT SET 2=1270, and the
    // simulator stores it.
    form.TabKnob(AvrTab)->Dial()->triggerAction(QAbstractSlider::SliderPageStepSub);
    before = heardLines().size();
    QTest::mouseClick(form.SendButton(AvrTab), Qt::LeftButton);
    EXPECT_EQ(heardSince(before), QStringList{"EDIT SET 2=1270"});
    EXPECT_EQ(sim->item(QStringLiteral("set"), 2), 1270);
}

TEST_F(OnlineFormsTest, StepButtonsOfATabAreOneGroupWithOnlyTheActiveStepLit)
{
    start();
    ASSERT_TRUE(sim->setItem(QStringLiteral("set"), 2, 1200));
    state.UnitSettings.SetValues[2] = 108;
    state.UnitSettings.SetValues[3] = 132;
    window.currentScreenName = AnalysisScreenName;
    window.currentScreenTag = tarn::link::Screen::Analysis;
    metering.RequestedScreen = tarn::link::Screen::SystemConfig; // the step-response loop ends at its first check
    AnalysisForm form{context, editing};
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Controller().Activate();
    // Lists which of the tab's three step buttons are checked; the group must show exactly one.
    const auto lit = [&] {
        QList<int> on;
        for (int element = 0; element < 3; ++element) {
            if (form.StepButton(AvrTab, element)->isChecked())
                on << element;
        }
        return on;
    };
    ASSERT_EQ(lit(), QList<int>{0});
    // The expected decrement line is box 5's shown value times ten, so 108.0 would give 1080. It
    // must differ from 1200, or the Decrement and Nominal rows could not be told apart.
    const QString decrement = QString::number(qRound(form.Box(5)->text().trimmed().toDouble() * 10));
    ASSERT_NE(decrement, QStringLiteral("1200"));

    // Presses run in order, each with its expected wire lines and lit button. Pressing Nominal
    // while already at nominal sends nothing and keeps it lit.
    const struct {
        const char* name;
        int element;
        QStringList wire;
        int litAfter;
    } presses[] = {
        {"Increment", 1, {"EDIT SET 2=1320"}, 1},
        {"Decrement", 2, {"EDIT SET 2=" + decrement}, 2},
        {"Nominal", 0, {"EDIT SET 2=1200"}, 0},
        {"Nominal again", 0, {}, 0},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.name);
        const qsizetype before = heardLines().size();
        QTest::mouseClick(form.StepButton(AvrTab, press.element), Qt::LeftButton);
        EXPECT_EQ(heardSince(before), press.wire);
        EXPECT_EQ(lit(), QList<int>{press.litAfter});
    }
}

} // namespace
} // namespace tarn::metering::test
