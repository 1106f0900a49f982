// The print-out dialogs' wiring on real widgets (offscreen).
#include "configurator/screens/printout/print_dialog.h"
#include "configurator/screens/printout/user_print_box.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/screens/printout/fake_print_host.h"
#include "tests/configurator/screens/printout/qstring_printer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace tarn::screens::printout {
namespace {

// OK, Escape and Cancel each hide the box. OK sets PrintUserInfoGiven and stores the texts
// untrimmed. Escape and Cancel clear the flag but keep what was typed in the shared PrintOutState.
TEST(UserPrintBoxWidget, OkCancelAndEsc)
{
    PrintOutState state;
    UserPrintBox box(state);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("User Information"));
    box.show();
    box.txtPrintTitle->setText(QStringLiteral("  Title  "));
    box.txtSerialNumber->setText(QStringLiteral("SN"));
    box.txtUserInformation->setText(QStringLiteral("c"));
    QTest::mouseClick(box.Command1, Qt::LeftButton);
    EXPECT_TRUE(state.PrintUserInfoGiven);
    EXPECT_EQ(state.PrintUserInfo[0], QStringLiteral("  Title  "));
    EXPECT_FALSE(box.isVisible());

    // Shown again, it still offers what was typed.
    box.show();
    EXPECT_EQ(box.txtPrintTitle->text(), QStringLiteral("  Title  "));
    QTest::keyClick(box.txtSerialNumber, Qt::Key_Escape);
    EXPECT_FALSE(state.PrintUserInfoGiven);
    EXPECT_EQ(state.PrintUserInfo[1], QStringLiteral("SN"));
    EXPECT_FALSE(box.isVisible());

    box.show();
    QTest::mouseClick(box.Command2, Qt::LeftButton);
    EXPECT_FALSE(state.PrintUserInfoGiven);
}

// Showing the dialog builds the preview, which at 72-character lines runs to two pages or more.
// Save writes the text to the path the host's save dialog returns, and Close hides the dialog.
TEST(PrintDialogWidget, PreviewBuildsOnShowAndSaveWrites)
{
    QTemporaryDir dir;
    tarn::link::LinkState state;
    PrintOutState printState;
    FakePrintHost host;
    PrintDialog dialog(state, printState, host);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Print TarnQ750 Settings File"));
    dialog.show();
    EXPECT_EQ(dialog.Controller().LineWidth, 72);
    EXPECT_GE(dialog.Preview->pageCount(), 2);
    EXPECT_FALSE(dialog.lblPrinting->isVisible());

    // The fake dialog returns this path, as if the user had picked it.
    host.saveTo = dir.filePath(QStringLiteral("print.txt"));
    QTest::mouseClick(dialog.cmdSave, Qt::LeftButton);
    QFile saved(*host.saveTo);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("Regulator Sensing Voltage:"));

    QTest::mouseClick(dialog.cmdClose, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
} // namespace tarn::screens::printout
