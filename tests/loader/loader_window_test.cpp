// The Qt windows bound to the loader's logic, on the offscreen platform.
#include "configurator/link/common/cls_registry.h"
#include "loader/loader_settings.h"
#include "loader/main_window.h"
#include "loader/port_dialog.h"
#include "loader/upgrade_display.h"
#include "tests/support/scripted_answerer.h"
#include "tests/loader/loader_regsim_fixture.h"
#include "tests/loader/loader_test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

using namespace tarn::loader;

namespace {

// Flattens the menu bar so one comparison checks order and nesting together: each top menu's text,
// then its items indented by two spaces, with each separator shown as "-".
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

// The exact text of the question asked before a transfer, line breaks included; it is handed to
// ScriptedAnswerer::expect together with the box's title, so it must match the loader's wording
// character for character.
const QString kSettingsQuestion = QStringLiteral(
    "It is recommended that you have a settings file available for the device that is going to be programmed.  "
    "This process may load defaults and erase all or part of the user settings when the process is complete."
    "\r\n\r\nDo you want to continue?");

// The main window over the simulator as COM3, in the simulator's machine root.
struct WindowOnRegsim {
    static tarn::test::RegSimOptions optionsOnTestPort()
    {
        tarn::test::RegSimOptions options;
        // Only the port is set; the rest keeps the RegSimOptions defaults.
        options.port = test::kSimPort;
        return options;
    }

    // The simulator starts first, and the stored port name and program folder are put in place
    // before the window is built, so the window's loader talks to the simulator on COM3.
    WindowOnRegsim()
        : sim(std::make_unique<tarn::test::RegSim>(optionsOnTestPort()))
    {
        tarn::setTimeScale(test::kTestTimeScale);
        SaveCommSetting(QStringLiteral("COM%1").arg(test::kSimPort));
        programFolder = sim->root() + QStringLiteral("/program");
        QDir().mkpath(programFolder);
        window = std::make_unique<MDI_ORVA>(context, programFolder);
    }
    // Puts the pauses back to full length so later tests do not inherit the halved scale.
    ~WindowOnRegsim() { tarn::setTimeScale(1.0); }

    // Members are destroyed in reverse order, so the window goes first, before the context it was
    // given and before the simulator.
    std::unique_ptr<tarn::test::RegSim> sim;
    LoaderContext context;
    QString programFolder;
    std::unique_ptr<MDI_ORVA> window;
};

QStringList itemTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

} // namespace

TEST(LoaderWindow, StartsWithItsMenusAndGreeting)
{
    test::TempRoot root;
    LoaderContext context;
    // No simulator is needed here: only the window's fixed texts, its menu layout and the disabled
    // View Upgrade File item are checked.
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
    // The window is shown and activated because focus only takes effect in an active window, and
    // processEvents lets the hand-off from the list to Start Transfer happen.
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
    // The dialog is opened first so that there is an OK button for the MenuCommConfig control to
    // disable and then enable again.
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
    // The stored COM3 shows as "3" in the port box, and each settings field selects its matching
    // entry.
    EXPECT_EQ(dialog->cboComPort->currentText(), QStringLiteral("3"));
    EXPECT_EQ(dialog->cmbBaud->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(dialog->cmbParity->currentText(), QStringLiteral("Even"));
    EXPECT_EQ(dialog->cmbDataBits->currentText(), QStringLiteral("7"));
    EXPECT_EQ(dialog->cmbStopBits->currentText(), QStringLiteral("2"));

    // Only port and parity are changed; the untouched baud, data bits and stop bits keep their
    // loaded values, so OK stores COM5 with "9600,N,7,2" and applies both to the context's serial
    // link.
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
    // Each row of three strings becomes one tree item with three columns; no parent widget is
    // needed.
    frmUpgradeDisplay display({{"SN1", "Q750", "7"}, {"SN2", "Q750-A", "8"}}, nullptr);
    EXPECT_EQ(display.windowTitle(), QStringLiteral("Upgrade File List"));
    ASSERT_EQ(display.lstUpgradeItems->topLevelItemCount(), 2);
    EXPECT_EQ(display.lstUpgradeItems->topLevelItem(1)->text(1), QStringLiteral("Q750-A"));
    EXPECT_EQ(display.lstUpgradeItems->headerItem()->text(2), QStringLiteral("New Style #"));
}

TEST(LoaderWindow, StartTransferListsOnlyThisRunsIdentityAndShowsItWhole)
{
    WindowOnRegsim rig;
    ASSERT_TRUE(rig.sim->isRunning()) << rig.sim->errorText().toStdString();
    MDI_ORVA& window = *rig.window;
    window.resize(420, 360);
    window.show();
    // The image is written into the simulator's root; an empty path means objcopy could not be run
    // or failed.
    const QString image = test::objcopyImage(rig.sim->root(), 64);
    ASSERT_FALSE(image.isEmpty());
    // The chooser stands in for the file dialog and returns this image whatever folder and filter
    // it is given.
    window.setFileChooser([&](const QString&, const QString&) { return image; });

    // Get Device Information first fills the current list with several lines, so the later check
    // for one line shows that Start Transfer replaced them.
    window.cmdGetInfo->click();
    ASSERT_GT(window.lstCurrentInfo->count(), 1);
    {
        // Scoped to the click, so the scripted Yes is given only to the box with this text and
        // title raised during the transfer.
        tarn::ui::ScriptedAnswerer boxes;
        boxes.expect(kSettingsQuestion, QStringLiteral("Settings File Saved?"), tarn::ui::Answer::Yes);
        window.cmdStartTransfer->click();
    }
    ASSERT_EQ(window.picMessage->text(), QStringLiteral("Transfer Complete!"));
    // The identity read before programming, as one line, and nothing older.
    const QStringList current = itemTexts(window.lstCurrentInfo);
    ASSERT_EQ(current.size(), 1) << current.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(current.at(0).startsWith(QLatin1String("VERModel: Tarn Q750")));
    // Up to the prompt; the blank behind ">" comes with it when both arrive in one read,
    // as they do when the loader gets to the port late.
    EXPECT_TRUE(current.at(0).trimmed().endsWith(QLatin1Char('>'))) << current.at(0).toStdString();

    // Longer than the list is wide, it wraps instead of running past the edge.
    QCoreApplication::processEvents();
    // The fixed 420 by 360 size keeps the identity line wider than the list; the item must then
    // stay inside the viewport, be at least two lines tall and leave no horizontal scroll bar.
    const QListWidget* list = window.lstCurrentInfo;
    ASSERT_GT(list->fontMetrics().horizontalAdvance(current.at(0)), list->viewport()->width());
    const QRect shown = list->visualItemRect(list->item(0));
    EXPECT_LE(shown.right(), list->viewport()->width());
    EXPECT_GE(shown.height(), 2 * list->fontMetrics().height());
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
}

TEST(LoaderWindow, FirmwareDialogOpensInTheProgramFolderWithNoFileNameWhenHexFilesIsMissing)
{
    WindowOnRegsim rig;
    ASSERT_TRUE(rig.sim->isRunning()) << rig.sim->errorText().toStdString();
    // Precondition: with no HexFiles folder under the program folder, the dialog has to fall back
    // to the program folder itself.
    ASSERT_FALSE(QDir(rig.programFolder + QStringLiteral("/HexFiles")).exists());
    MDI_ORVA& window = *rig.window;
    window.show();

    QString shownFolder;
    // The marker tells a dialog that never appeared apart from one with an empty name box.
    QString typedName = QStringLiteral("<no dialog>");
    // The file dialog is modal and blocks inside the click, so a 20 ms timer polls for it as the
    // active modal widget, records its folder and name box, then rejects it.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        poll.stop();
        shownFolder = dialog->directory().absolutePath();
        // Found by object name; if no such box exists, a second marker makes the name check fail
        // instead of dereferencing null.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        typedName = name != nullptr ? name->text() : QStringLiteral("<no name box>");
        dialog->reject();
    });
    poll.start();
    {
        tarn::ui::ScriptedAnswerer boxes;
        boxes.expect(kSettingsQuestion, QStringLiteral("Settings File Saved?"), tarn::ui::Answer::Yes);
        window.cmdStartTransfer->click();
    }
    // Both sides are made absolute, so differently written paths to the same folder still compare
    // equal.
    EXPECT_EQ(shownFolder, QDir(rig.programFolder).absolutePath());
    EXPECT_EQ(typedName, QString());
    // Cancelled before the unit was woken: nothing went to it.
    EXPECT_EQ(rig.sim->heard(), QByteArray());
}
