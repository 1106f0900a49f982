// The Qt forms bound to their controllers: typing into real boxes, Enter and Tab, option
// buttons set from code, and a picture of each screen for a reviewer.
#include "configurator/screens/adjustments_form.h"
#include "configurator/screens/control_gain_form.h"
#include "configurator/screens/protection_form.h"
#include "configurator/screens/system_config_form.h"
#include "configurator/link/common/number_routines.h"
#include "tests/support/line_edit_points.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/screens/support/screens_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QRadioButton>
#include <QTest>

#include <cstdlib>

#include <gtest/gtest.h>

using namespace tarn::screens;
using tarn::screens::test::ScreensTest;
using tarn::ui::Answer;
using tarn::ui::ScriptedAnswerer;

namespace {

class ScreenFormTest : public ScreensTest {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        systemForm.Bind(systemController);
        protectionForm.Bind(protectionController);
        screens.AddScreen(systemController);
        screens.AddScreen(protectionController);
        show(systemController);
    }

    // Shows the form and puts the focus into one of its boxes, as a click would.
    NumericBox* focusBox(ScreenForm& form, int index)
    {
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        NumericBox* box = form.Box(index);
        // The window gave its first box the focus when it came up; a click comes to a
        // box that does not have it yet.
        if (QWidget* current = QApplication::focusWidget())
            current->clearFocus();
        box->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        return box;
    }

    SystemConfigForm systemForm;
    SystemConfigController systemController{context, systemForm};
    ProtectionForm protectionForm;
    ProtectionController protectionController{context, protectionForm};
};

TEST_F(ScreenFormTest, TypingAndEnterStoreTheValue)
{
    ScriptedAnswerer boxes;
    systemController.RefreshTextBoxes();
    NumericBox* box = focusBox(systemForm, 0);
    ASSERT_TRUE(box->hasFocus());
    EXPECT_EQ(box->selectedText(), box->text()); // the whole text is selected on focus
    QTest::keyClicks(box, QStringLiteral("1a2/.5x"));
    EXPECT_EQ(box->text(), QStringLiteral("12.5")); // the filter dropped the other keys
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(state.UnitSettings.CnfValues[13], 1250);
    EXPECT_EQ(editing.ActiveBoxIndex, 0);
    EXPECT_EQ(box->maxLength(), 6);
}

TEST_F(ScreenFormTest, TabOutOfARefusedValueBringsTheOldValueAndTheFocusBack)
{
    ScriptedAnswerer boxes;
    systemController.RefreshTextBoxes();
    NumericBox* box = focusBox(systemForm, 1);
    const QString old = box->text();
    QTest::keyClicks(box, QStringLiteral("5000"));
    boxes.expect(QStringLiteral("The input value is out of the range\r\n          Max Value: 1000\r\n"
                                "           Min Value: 1"),
                 QStringLiteral("Input Error"), Answer::Ok);
    QTest::keyClick(box, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(tarn::link::ConvertToNumber(box->text(), u'.'), tarn::link::ConvertToNumber(old, u'.'));
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(editing.FailedBox, (BoxRef{0, 1}));
}

// A click into a box that has not the focus selects its whole text, as Tab does, so
// what is typed replaces the value; a click into the box that has the focus places the
// caret. The click lands just after the first character, where a caret would split it.
TEST_F(ScreenFormTest, AClickThatGivesABoxTheFocusSelectsItsTextAndTypingReplacesIt)
{
    ScriptedAnswerer boxes;
    ControlGainForm gainForm;
    ControlGainController gainController{context, gainForm};
    gainForm.Bind(gainController);
    state.UnitSettings.CnfValues[13] = 100; // Generator PT Ratio 1.00
    state.UnitSettings.RegValues[7] = 100; // AVR Loop Gain Kg 1.00
    systemController.RefreshTextBoxes();
    gainController.RefreshTextBoxes();
    struct Case {
        ScreenForm* form;
        int box;
        const char* typed;
    };
    const Case cases[] = {{&systemForm, 0, "2"}, {&gainForm, 4, "3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form->objectName().toStdString() + " box " + std::to_string(c.box));
        c.form->show();
        c.form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.form));
        NumericBox* box = c.form->Box(c.box);
        ASSERT_NE(box, nullptr);
        if (QWidget* current = QApplication::focusWidget())
            current->clearFocus();
        const QString old = box->text();
        ASSERT_GT(old.size(), 1);
        QTest::mouseClick(box, Qt::LeftButton, {}, tarn::test::AfterFirstCharacter(*box));
        ASSERT_TRUE(box->hasFocus());
        EXPECT_EQ(box->selectedText(), box->text());
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box->text(), QString::fromLatin1(c.typed));

        // The box has the focus now: the next click places the caret.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
        EXPECT_FALSE(box->hasSelectedText());
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(tarn::link::ConvertToNumber(box->text(), u'.'), std::atof(c.typed));
        c.form->hide();
    }
    EXPECT_EQ(state.UnitSettings.CnfValues[13], 200);
    EXPECT_EQ(state.UnitSettings.RegValues[7], 300);
}

TEST_F(ScreenFormTest, FocusMovedByAnotherWindowChecksNothing)
{
    ScriptedAnswerer boxes; // no box may come up
    NumericBox* box = focusBox(protectionForm, 14);
    box->setText(QStringLiteral("999"));
    for (const Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(box, &out);
        QFocusEvent in(QEvent::FocusIn, reason);
        QApplication::sendEvent(box, &in);
    }
    EXPECT_EQ(box->text(), QStringLiteral("999"));
    EXPECT_FALSE(editing.FailedBoxPending);
}

TEST_F(ScreenFormTest, OnlyTheUsersClickRunsAnOptionHandler)
{
    ScriptedAnswerer boxes; // offline: a handler would tell that the communication is off
    systemForm.show();
    state.UnitSettings.CnfValues[1] = 1;
    state.UnitSettings.PrtValues[3] = 0;
    systemController.RefreshOptions();
    protectionController.Activate();
    EXPECT_TRUE(systemForm.OptionButton(QStringLiteral("opPhase"), 1)->isChecked());
    EXPECT_TRUE(protectionForm.OptionButton(QStringLiteral("opTransferFCR"), 1)->isChecked());

    boxes.expect(QStringLiteral("             The communication is not available.\r\n\r\n"
                                "Please read instructions and then open the Comm Port."),
                 QStringLiteral("TarnQ750"), Answer::Ok);
    QTest::mouseClick(systemForm.OptionButton(QStringLiteral("opPhase"), 0), Qt::LeftButton);
    EXPECT_EQ(state.UnitSettings.CnfValues[1], 0);
}

TEST_F(ScreenFormTest, PicturesOfTheFourScreens)
{
    ScriptedAnswerer boxes;
    AdjustmentsForm adjustmentsForm;
    AdjustmentsController adjustmentsController{context, adjustmentsForm};
    adjustmentsForm.Bind(adjustmentsController);
    ControlGainForm gainForm;
    ControlGainController gainController{context, gainForm};
    gainForm.Bind(gainController);

    const QString folder = QDir(qEnvironmentVariable("TARN_BIN_DIR", QDir::currentPath()))
                               .absoluteFilePath(QStringLiteral("../screen-pictures"));
    ASSERT_TRUE(QDir().mkpath(folder));
    connectionState.MasterLogon = true;
    const std::pair<ScreenForm*, ScreenController*> forms[] = {
        {&systemForm, &systemController},
        {&adjustmentsForm, &adjustmentsController},
        {&gainForm, &gainController},
        {&protectionForm, &protectionController},
    };
    for (const auto& [form, controller] : forms) {
        controller->Activate();
        form->SetAlarmLampColour(QColor(0, 255, 0));
        form->adjustSize();
        form->show();
        QApplication::processEvents();
        const QString file = QDir(folder).absoluteFilePath(controller->FormName() + QStringLiteral(".png"));
        EXPECT_TRUE(form->grab().save(file)) << file.toStdString();
        EXPECT_TRUE(QFileInfo::exists(file));
        form->hide();
    }
}

} // namespace
