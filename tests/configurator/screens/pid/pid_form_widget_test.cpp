// The PID window's wiring on real widgets (offscreen).
#include "configurator/screens/pid/pid_form.h"
#include "configurator/screens/pid/pid_list_heading.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/screens/pid/fake_pid_form.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QRegularExpression>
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
        // Load runs before show, so the widgets already hold their lists and defaults.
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
    // keyClicks types one character at a time, and each edit reaches the controller as a T'do
    // edit.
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
    // The box already shows 60 and the cursor is at its end, so 5 and 0 are appended, the x is
    // dropped and a single beep sounds.
    QTest::keyClicks(form_.cboGenFrequency->lineEdit(), QStringLiteral("5x0"));
    EXPECT_EQ(form_.cboGenFrequency->currentText(), QStringLiteral("6050"));
    EXPECT_EQ(boxes.beeps(), 1);
}

TEST_F(PidFormWidget, ChoosingATexcEntryCalculates)
{
    form_.cboGenTimeConst->setEditText(QStringLiteral("5.00"));
    // setEditText does not stand in for typing, so the edit handler is called directly to build
    // the Texc list.
    form_.Controller().GenTimeConstEdited();
    const int entry = form_.cboExciterTimeConst->findText(QStringLiteral("1.00"));
    ASSERT_GE(entry, 0);
    form_.cboExciterTimeConst->setCurrentIndex(entry);
    // setCurrentIndex does not emit activated, so the signal is sent by hand the way a user's
    // choice would send it.
    emit form_.cboExciterTimeConst->activated(entry);
    EXPECT_EQ(form_.txtGainPID[0]->text(), QStringLiteral("188"));
    EXPECT_EQ(form_.txtGainPID[2]->text(), QStringLiteral("59"));
}

TEST_F(PidFormWidget, ChoosingTdoFromItsListRebuildsTheTexcListAndCalculates)
{
    QComboBox* tdo = form_.cboGenTimeConst;
    const int entry = tdo->findText(QStringLiteral("5.00"));
    ASSERT_GE(entry, 0);
    tdo->showPopup();
    QAbstractItemView* list = tdo->view();
    const QModelIndex item = list->model()->index(entry, 0);
    // The item is scrolled into view first so that its visualRect lies inside the viewport for the
    // click.
    list->scrollTo(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    ASSERT_EQ(tdo->currentText(), QStringLiteral("5.00"));
    EXPECT_EQ(form_.cboExciterTimeConst->count(), 240);
    EXPECT_EQ(form_.cboExciterTimeConst->itemText(0), QStringLiteral("0.11"));
    EXPECT_EQ(form_.cboExciterTimeConst->currentText(), QStringLiteral("0.83"));
    EXPECT_EQ(form_.txtGainPID[0]->text(), QStringLiteral("155"));
    EXPECT_EQ(form_.cboStability->currentText(), QStringLiteral("128"));
}

// The words of a line with the column each starts at.
std::vector<std::pair<qsizetype, QString>> Words(const QString& line)
{
    std::vector<std::pair<qsizetype, QString>> words;
    static const QRegularExpression word(QStringLiteral("\\S+"));
    for (auto it = word.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // capturedStart is the word's column in QChar units, the unit the heading and record
        // alignment is checked in.
        words.emplace_back(m.capturedStart(), m.captured());
    }
    return words;
}

TEST_F(PidFormWidget, ListHeadingsStandOverTheirColumns)
{
    // Typing T'do 5.00 calculates the gains, so Add has values to store.
    QTest::keyClicks(form_.cboGenTimeConst->lineEdit(), QStringLiteral("5.00"));
    form_.txtGenName->setText(QStringLiteral("G1"));
    QTest::mouseClick(form_.cmdAddToPIDList, Qt::LeftButton);
    ASSERT_EQ(form_.cboPIDList->count(), 2);
    const QString record = form_.cboPIDList->itemText(1);
    const QLabel* heading = form_.lblPIDListColumns;
    ASSERT_NE(heading, nullptr);

    // Record: "1.", KP, KI, KD, Kg, "{5.00:0.83}", "G1"; heading: "Record", KP, KI, KD, Kg,
    // "{T'do:Texc}", "Generator", "Information".
    const auto values = Words(record);
    const auto names = Words(heading->text());
    ASSERT_EQ(values.size(), 7u) << record.toStdString();
    // The heading has one word more than the record because "Generator Information" is two words.
    ASSERT_EQ(names.size(), 8u) << heading->text().toStdString();
    EXPECT_EQ(names[0].first, 0);
    EXPECT_EQ(names[0].second, QStringLiteral("Record"));
    const char* gains[] = {"KP", "KI", "KD", "Kg"};
    for (std::size_t k = 1; k <= 4; ++k) {
        SCOPED_TRACE(gains[k - 1]);
        EXPECT_EQ(names[k].second, QLatin1String(gains[k - 1]));
        // Numbers stand right-aligned: the heading ends where its values end.
        EXPECT_EQ(names[k].first + names[k].second.size(), values[k].first + values[k].second.size());
    }
    EXPECT_EQ(names[5].second, QStringLiteral("{T'do:Texc}"));
    // The time constants and the name are left-aligned, so their starting columns are compared
    // instead.
    EXPECT_EQ(names[5].first, values[5].first);
    EXPECT_EQ(names[6].second, QStringLiteral("Generator"));
    EXPECT_EQ(names[6].first, values[6].first);
    EXPECT_EQ(heading->accessibleName(), PidListColumnsCaption);

    // Character columns are the same width only in one fixed-pitch font, and the two
    // lines must start at the same x.
    EXPECT_TRUE(QFontInfo(form_.cboPIDList->font()).fixedPitch());
    EXPECT_EQ(heading->font(), form_.cboPIDList->font());
    const int headingStart = heading->mapTo(&form_, QPoint(heading->contentsRect().left() + heading->indent(), 0)).x();
    const int listStart =
        form_.cboPIDList->mapTo(&form_, QPoint(PidListColumnHeading::TextStart(form_.cboPIDList), 0)).x();
    // The heading's text start and the list's text start may differ by at most one pixel.
    EXPECT_NEAR(headingStart, listStart, 1);
}

TEST_F(PidFormWidget, GetFromTheListDoesNotRebuildTheTexcList)
{
    form_.cboGenTimeConst->setEditText(QStringLiteral("2.00"));
    form_.Controller().GenTimeConstEdited();
    form_.txtGenName->setText(QStringLiteral("G1"));
    QTest::mouseClick(form_.cmdAddToPIDList, Qt::LeftButton);
    ASSERT_EQ(form_.cboPIDList->count(), 2);
    // Typing "0" makes the T'do "2.000", which builds a new Texc list whose count is noted below.
    QTest::keyClicks(form_.cboGenTimeConst->lineEdit(), QStringLiteral("0"));  // "2.000": a new list
    form_.txtGainPID[0]->clear();
    const int listed = form_.cboExciterTimeConst->count();
    form_.cboPIDList->setCurrentIndex(1);
    QTest::mouseClick(form_.cmdGetFromPIDList, Qt::LeftButton);
    EXPECT_EQ(form_.txtGainPID[0]->text(), QStringLiteral("85"));
    EXPECT_EQ(form_.cboGenTimeConst->currentText(), QStringLiteral("2.00"));
    // An unchanged count shows that Get restored T'do without rebuilding the Texc list.
    EXPECT_EQ(form_.cboExciterTimeConst->count(), listed);
}

TEST_F(PidFormWidget, UpdateClosesTheWindow)
{
    ScriptedAnswerer boxes;
    boxes.expect(PidUpdateQuestion, PidUpdateTitle, tarn::ui::Answer::No);
    boxes.expect(PidSendQuestion, PidProgramTitle, tarn::ui::Answer::No);
    QTest::mouseClick(form_.cmdUpdateGain, Qt::LeftButton);
    EXPECT_FALSE(form_.isVisible());
    // The window closes through accept, so its result is Accepted.
    EXPECT_EQ(form_.result(), QDialog::Accepted);
}

} // namespace
} // namespace tarn::screens::pid
