// The Qt windows bound to the loader's logic, on the offscreen platform.
#include "configurator/link/common/cls_registry.h"
#include "loader/loader_settings.h"
#include "loader/main_window.h"
#include "loader/port_dialog.h"
#include "loader/upgrade_display.h"
#include "tests/loader/loader_test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>

using namespace tarn::loader;

namespace {

QStringList menuTexts(const QMenuBar* bar)
{
    QStringList texts;
    for (QAction* top : bar->actions()) {
        texts << top->text();
        for (QAction* item : top->menu()->actions())
            texts << (item->isSeparator() ? QStringLiteral("-") : QStringLiteral("  ") + item->text());
    }
    return texts;
}

} // namespace

TEST(LoaderWindow, StartsWithItsMenusAndGreeting)
{
    test::TempRoot root;
    LoaderContext context;
    MDI_ORVA window(context, root.path());
    EXPECT_EQ(window.windowTitle(), QStringLiteral(" Quill Runner"));
    EXPECT_EQ(window.picMessage->text(), QStringLiteral("Welcome to the Quill Runner!"));
    EXPECT_EQ(menuTexts(window.menuBar()),
              (QStringList{"&File", "  &Open Upgrade File", "  &View Upgrade File", "  &Start Transfer", "-",
                           "  E&xit", "&Communications", "  &Configure", "&Help", "  &Contents (F1)", "-",
                           "  &About"}));
    EXPECT_FALSE(window.mnuViewUpgradeFile->isEnabled());
    EXPECT_EQ(window.cmdGetInfo->text(), QStringLiteral("Get Device Information"));
    EXPECT_EQ(window.cmdStartTransfer->text(), QStringLiteral("Start Transfer Data"));
}

TEST(LoaderWindow, ListsHandTheFocusOnToStartTransfer)
{
    test::TempRoot root;
    LoaderContext context;
    MDI_ORVA window(context, root.path());
    window.show();
    window.activateWindow();
    window.lstNewInfo->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.cmdStartTransfer->hasFocus());
}

TEST(LoaderWindow, FlowControlsReachTheWidgets)
{
    test::TempRoot root;
    LoaderContext context;
    MDI_ORVA window(context, root.path());
    window.showPortDialog();
    ASSERT_NE(window.portDialog(), nullptr);
    window.setControlEnabled(LoaderControl::MenuExit, false);
    window.setControlEnabled(LoaderControl::MenuCommConfig, false);
    EXPECT_FALSE(window.mnuFileExit->isEnabled());
    EXPECT_FALSE(window.mnuCommConfig->isEnabled());
    EXPECT_FALSE(window.portDialog()->cmdOkay->isEnabled());
    window.setControlEnabled(LoaderControl::MenuCommConfig, true);
    EXPECT_TRUE(window.portDialog()->cmdOkay->isEnabled());
}

TEST(LoaderWindow, PortDialogShowsAndStoresTheSettings)
{
    test::TempRoot root;
    SaveCommSetting(QStringLiteral("COM3"));
    SaveCommSetting(QStringLiteral("9600,E,7,2"));
    LoaderContext context;
    MDI_ORVA window(context, root.path());
    window.showPortDialog();
    C_Config* dialog = window.portDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Configure Communications Port"));
    EXPECT_EQ(dialog->cboComPort->currentText(), QStringLiteral("3"));
    EXPECT_EQ(dialog->cmbBaud->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(dialog->cmbParity->currentText(), QStringLiteral("Even"));
    EXPECT_EQ(dialog->cmbDataBits->currentText(), QStringLiteral("7"));
    EXPECT_EQ(dialog->cmbStopBits->currentText(), QStringLiteral("2"));

    dialog->cboComPort->setCurrentText(QStringLiteral("5"));
    dialog->cmbParity->setCurrentText(QStringLiteral("None"));
    dialog->cmdOkay->click();
    EXPECT_EQ(LoadCommSetting(), QStringLiteral("COM5"));
    EXPECT_EQ(LoadCommSetting(QStringLiteral("Settings")), QStringLiteral("9600,N,7,2"));
    EXPECT_EQ(context.SerialLink.commPort(), 5);
    EXPECT_EQ(context.SerialLink.settings(), QStringLiteral("9600,N,7,2"));
}

TEST(LoaderWindow, UpgradeListShowsThreeColumns)
{
    frmUpgradeDisplay display({{"SN1", "Q750", "7"}, {"SN2", "Q750-A", "8"}}, nullptr);
    EXPECT_EQ(display.windowTitle(), QStringLiteral("Upgrade File List"));
    ASSERT_EQ(display.lstUpgradeItems->topLevelItemCount(), 2);
    EXPECT_EQ(display.lstUpgradeItems->topLevelItem(1)->text(1), QStringLiteral("Q750-A"));
    EXPECT_EQ(display.lstUpgradeItems->headerItem()->text(2), QStringLiteral("New Style #"));
}
