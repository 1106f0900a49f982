// The PID window's wiring on real widgets (offscreen).
#include "configurator/screens/pid/pid_form.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/screens/pid/fake_pid_form.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace tarn::screens::pid {
namespace {

using tarn::ui::ScriptedAnswerer;

class PidFormWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        qputenv("TARN_ROOT", root_.path().toLocal8Bit());
        form_.Controller().Load();
        form_.show();
    }
    void TearDown() override { qunsetenv("TARN_ROOT"); }

    QTemporaryDir root_;
    tarn::link::LinkState state_;
    FakeGainScreen screen_;
    PidForm form_{state_, screen_};
};

TEST_F(PidFormWidget, TypingTdoRebuildsTheTexcListAndCalculates)
{
    EXPECT_EQ(form_.windowTitle(), QStringLiteral(" P I D WINDOW"));
    EXPECT_EQ(form_.cboGenTimeConst->count(), 281);
    QTest::keyClicks(form_.cboGenTimeConst->lineEdit(), QStringLiteral("5.00"));
    // "5", "5." and "5.0" already give lists; the last edit leaves the list of 5.00.
    EXPECT_EQ(form_.cboExciterTimeConst->count(), 240);
    EXPECT_EQ(form_.cboExciterTimeConst->currentText(), QStringLiteral("0.83"));
    EXPECT_EQ(form_.txtGainPID[0]->text(), QStringLiteral("155"));
    EXPECT_EQ(form_.frmOutputData->title(), QStringLiteral("Exciter Field Output Data"));
}

TEST_F(PidFormWidget, KeyFilterDropsLetters)
{
    ScriptedAnswerer boxes;
    QTest::keyClicks(form_.cboGenFrequency->lineEdit(), QStringLiteral("5x0"));
    EXPECT_EQ(form_.cboGenFrequency->currentText(), QStringLiteral("6050"));
    EXPECT_EQ(boxes.beeps(), 1);
}

TEST_F(PidFormWidget, ChoosingATexcEntryCalculates)
{
    form_.cboGenTimeConst->setEditText(QStringLiteral("5.00"));
    form_.Controller().GenTimeConstEdited();
    const int entry = form_.cboExciterTimeConst->findText(QStringLiteral("1.00"));
    ASSERT_GE(entry, 0);
    form_.cboExciterTimeConst->setCurrentIndex(entry);
    emit form_.cboExciterTimeConst->activated(entry);
    EXPECT_EQ(form_.txtGainPID[0]->text(), QStringLiteral("188"));
    EXPECT_EQ(form_.txtGainPID[2]->text(), QStringLiteral("59"));
}

TEST_F(PidFormWidget, GetFromTheListDoesNotRebuildTheTexcList)
{
    form_.cboGenTimeConst->setEditText(QStringLiteral("2.00"));
    form_.Controller().GenTimeConstEdited();
    form_.txtGenName->setText(QStringLiteral("G1"));
    QTest::mouseClick(form_.cmdAddToPIDList, Qt::LeftButton);
    ASSERT_EQ(form_.cboPIDList->count(), 2);
    QTest::keyClicks(form_.cboGenTimeConst->lineEdit(), QStringLiteral("0"));  // "2.000": a new list
    form_.txtGainPID[0]->clear();
    const int listed = form_.cboExciterTimeConst->count();
    form_.cboPIDList->setCurrentIndex(1);
    QTest::mouseClick(form_.cmdGetFromPIDList, Qt::LeftButton);
    EXPECT_EQ(form_.txtGainPID[0]->text(), QStringLiteral("85"));
    EXPECT_EQ(form_.cboGenTimeConst->currentText(), QStringLiteral("2.00"));
    EXPECT_EQ(form_.cboExciterTimeConst->count(), listed);
}

TEST_F(PidFormWidget, UpdateClosesTheWindow)
{
    ScriptedAnswerer boxes;
    boxes.expect(PidUpdateQuestion, PidUpdateTitle, tarn::ui::Answer::No);
    boxes.expect(PidSendQuestion, PidProgramTitle, tarn::ui::Answer::No);
    QTest::mouseClick(form_.cmdUpdateGain, Qt::LeftButton);
    EXPECT_FALSE(form_.isVisible());
    EXPECT_EQ(form_.result(), QDialog::Accepted);
}

} // namespace
} // namespace tarn::screens::pid
