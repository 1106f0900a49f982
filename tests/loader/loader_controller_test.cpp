// The main window's logic without a unit: file choice, upgrade files, help, and
// what happens when the port cannot be opened.
#include "configurator/link/common/cls_registry.h"
#include "loader/loader_controller.h"
#include "loader/loader_settings.h"
#include "loader/scramble_line.h"
#include "platform/files/below_folder.h"
#include "platform/files/whole_file.h"
#include "platform/serial/port_lock.h"
#include "platform/ui/wait.h"
#include "tests/support/local_user.h"
#include "tests/support/scripted_answerer.h"
#include "tests/loader/loader_test_support.h"
#include "tests/loader/recording_view.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarn::loader;
using tarn::loader::test::RecordingView;
using tarn::loader::test::TempRoot;
using tarn::ui::Answer;
using tarn::ui::ScriptedAnswerer;

namespace {

// Members are built in the order written, so root must come before programFolder, which names a
// path inside it, and the controller comes last, built on the context, the view and that folder.
class LoaderControllerTest : public ::testing::Test {
protected:
    TempRoot root;
    LoaderContext context;
    RecordingView view;
    QString programFolder = root.file("program");
    LoaderController controller{context, view, programFolder};

    // The program folder is made before each test, since the help file and the default chooser
    // folders lie under it.
    void SetUp() override { QDir().mkpath(programFolder); }

    // Parent folders are made first; a failed open is recorded as a test failure, but the path is
    // still returned. The QFile closes when it goes out of scope, so the content is on disk before
    // the path is used.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = root.file(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // The header line carries the serial count and is scrambled with the header key; serial lines
    // alternate keys, the first, third and so on using oddItem. For {"SN1", "SN2"} the header says
    // 2, SN1 takes oddItem and SN2 takes evenItem, each line ending in CR LF.
    QString upgradeFile(const QString& name, const QList<QByteArray>& serials)
    {
        const ScramblerKeys keys = LoadScramblerKeys();
        QByteArray content = ScrambleLine("Corbin Radadivi Upgrade File," + QByteArray::number(serials.size()),
                                          keys.header, keys.step) + "\r\n";
        for (int i = 0; i < serials.size(); ++i)
            content += ScrambleLine(serials.at(i) + ",Q750,7", (i % 2 == 0) ? keys.oddItem : keys.evenItem,
                                    keys.step) + "\r\n";
        return writeFile(name, content);
    }
};

} // namespace

TEST_F(LoaderControllerTest, LoadGreetsAndStoresThePortDefaults)
{
    // load greets, keeps the view-upgrade menu off until a file is read, and sets and saves the
    // port defaults of COM1 at 4800,N,8,1.
    controller.load();
    EXPECT_EQ(view.status(), QStringLiteral("Welcome to the Quill Runner!"));
    EXPECT_FALSE(view.enabled.value(LoaderControl::MenuViewUpgradeFile, true));
    EXPECT_EQ(context.SerialLink.commPort(), 1);
    EXPECT_EQ(context.SerialLink.settings(), QStringLiteral("4800,N,8,1"));
    EXPECT_EQ(LoadCommSetting(), QStringLiteral("COM1"));
}

TEST_F(LoaderControllerTest, SelectFileRemembersTheFolderPerKind)
{
    const QString fw = writeFile("fw/new.S19", "x");
    ASSERT_TRUE(QDir().mkpath(programFolder + QStringLiteral("/HexFiles")));
    // The chooser answers are used one per chooser opened; the empty one plays a cancel.
    view.chooserAnswers = {fw, QString()};

    EXPECT_EQ(controller.SelectFile(QStringLiteral("HexFile")), fw);
    // The first time, the HexFiles folder under the program folder is offered for firmware files.
    EXPECT_EQ(view.chooserFolders.at(0), programFolder + QStringLiteral("/HexFiles"));
    EXPECT_TRUE(view.chooserFilters.at(0).contains(QLatin1String("*.S19")));
    EXPECT_EQ(view.status(), QStringLiteral("Select an Embedded File to Download"));
    // The folder of the chosen file is saved for that file kind, so the next chooser for the kind
    // starts there.
    EXPECT_EQ(LoadPathType(QStringLiteral("HexFile")), root.file("fw"));

    // Cancelled: the status line is cleared and the folder stays.
    EXPECT_EQ(controller.SelectFile(QStringLiteral("HexFile")), QString());
    EXPECT_EQ(view.chooserFolders.at(1), root.file("fw"));
    EXPECT_EQ(view.status(), QString());
    EXPECT_EQ(LoadPathType(QStringLiteral("HexFile")), root.file("fw"));

    // The other kind keeps its own folder: the program folder at first.
    EXPECT_EQ(controller.SelectFile(QStringLiteral("UpgradeFile")), QString());
    EXPECT_EQ(view.chooserFolders.at(2), programFolder);
    EXPECT_TRUE(view.chooserFilters.at(2).contains(QLatin1String("*.UGD")));
    // The cancel that follows clears the status line, so the prompt is the next-to-last status.
    EXPECT_EQ(view.statuses.at(view.statuses.size() - 2), QStringLiteral("Select Upgrade File to Download"));
}

TEST_F(LoaderControllerTest, SelectFileFallsBackWhenTheFolderIsGone)
{
    // HexFiles is not made in this test either, so with the saved folder gone the chooser falls
    // back to the program folder itself.
    SavePathType(QStringLiteral("HexFile"), root.file("vanished"));
    controller.SelectFile(QStringLiteral("HexFile"));
    EXPECT_EQ(view.chooserFolders.at(0), programFolder);
}

TEST_F(LoaderControllerTest, UpgradeFilesReplaceEachOtherOnlyWhenValid)
{
    const QString first = upgradeFile("a/first.UGD", {"SN1", "SN2"});
    const QString second = upgradeFile("a/second.UGD", {"SN9"});
    // Plain text, not scrambled, so it cannot pass as an upgrade file.
    const QString bogus = writeFile("a/bogus.UGD", "Corbin Radadivi Upgrade File,1\r\nSN,M,S\r\n");

    view.chooserAnswers = {first};
    controller.ReadUpgradeFile();
    // A valid file gives one item per serial, shows the list once and enables the view menu.
    ASSERT_EQ(context.UpgradeItemCount(), 2);
    EXPECT_EQ(context.UpgradeItems.at(1).SerialNumber, QStringLiteral("SN2"));
    EXPECT_EQ(view.upgradeDisplays, 1);
    EXPECT_TRUE(view.enabled.value(LoaderControl::MenuViewUpgradeFile));

    {
        ScriptedAnswerer boxes;
        boxes.expect(QStringLiteral("This is not a valid upgrade file.  Please select a valid upgrade file."),
                     QStringLiteral("Update File Error"));
        view.chooserAnswers = {bogus};
        controller.ReadUpgradeFile();
        EXPECT_EQ(boxes.last().icon, tarn::ui::Icon::Critical);
    }
    // The refused file leaves the items and the display count of the earlier file untouched, as
    // does the cancel after it.
    EXPECT_EQ(context.UpgradeItemCount(), 2);
    EXPECT_EQ(view.upgradeDisplays, 1);

    view.chooserAnswers = {QString()};   // cancelled
    controller.ReadUpgradeFile();
    EXPECT_EQ(context.UpgradeItemCount(), 2);

    // Viewing shows the kept list again without opening the chooser.
    controller.viewUpgradeFile();
    EXPECT_EQ(view.upgradeDisplays, 2);

    view.chooserAnswers = {second};
    controller.ReadUpgradeFile();
    // A second valid file replaces the list rather than adding to it.
    ASSERT_EQ(context.UpgradeItemCount(), 1);
    EXPECT_EQ(context.UpgradeItems.at(0).SerialNumber, QStringLiteral("SN9"));
}

TEST_F(LoaderControllerTest, PortThatDoesNotOpen)
{
    // No dosdevices entry exists for this port inside the temporary root, so it cannot be opened.
    SaveCommSetting(QStringLiteral("COM200"));   // no device behind it in this root
    controller.load();

    // Asking for device information sets the invalid-port status and opens the port dialog with no
    // message box; starting a transfer instead shows the error box, opens no file chooser and
    // starts no flow.
    controller.getDeviceInformationClicked();
    EXPECT_EQ(view.status(), QStringLiteral("Communications Port Invalid!"));
    EXPECT_EQ(view.portDialogs, 1);

    ScriptedAnswerer boxes;
    boxes.expect(QStringLiteral("Could not open Communications port."), QStringLiteral("Com Port Error"));
    controller.startTransfer();
    EXPECT_EQ(view.status(), QStringLiteral("Communications Port Invalid!"));
    EXPECT_TRUE(view.chooserFolders.isEmpty());
    EXPECT_FALSE(context.flowRunning);
}

// A pipe where a file is read is named as what it is, not as a missing help file or a
// wrong upgrade file.
TEST_F(LoaderControllerTest, FilesThatAreThereButRefusedAreNamedWithTheirReason)
{
    const QString help = controller.helpFile();
    const QString upgrade = root.file(QStringLiteral("a/pipe.UGD"));
    QDir().mkpath(root.file(QStringLiteral("a")));
    // Named pipes make both files exist without being regular files; the launcher does nothing, so
    // the help message must come from the file check before any launch.
    for (const QString& path : {help, upgrade})
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
    controller.setHelpLauncher(HelpLauncher([] { return QStringLiteral("/usr/bin/viewer"); },
                                            [](const QString&, const QStringList&,
                                               const std::function<void(HelpLauncher::Failure, int)>&) {}));

    ScriptedAnswerer boxes;
    boxes.expect(QStringLiteral("The help file %1 cannot be opened: %2").arg(help, tarn::files::NotARegularFileText()),
                 QStringLiteral("Help"));
    controller.helpContents();
    boxes.expect(QStringLiteral("The upgrade file %1 cannot be read: %2").arg(upgrade, tarn::files::NotARegularFileText()),
                 QStringLiteral("Update File Error"));
    view.chooserAnswers = {upgrade};
    controller.ReadUpgradeFile();
    // The pipe is refused before it is read, so no upgrade items are kept.
    EXPECT_EQ(context.UpgradeItemCount(), 0);
}

// A lock that cannot be taken is said with its reason, not only as an invalid port.
TEST_F(LoaderControllerTest, ARefusedLockIsToldWithItsReason)
{
    // Giving the lock folder to another account needs root and a user made with useradd, so the
    // test is skipped without them.
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second account needs root";
    const tarn::testing::LocalUser owner(QStringLiteral("q"));
    if (!owner.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    // A pseudo-terminal stands for the unit's port as COM5.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // The terminal's device path is linked as dosdevices/com5, which is what COM5 opens.
    const QString device = QString::fromLocal8Bit(::ptsname(master));
    ASSERT_TRUE(QDir().mkpath(root.file(QStringLiteral("dosdevices"))));
    ASSERT_TRUE(QFile::link(device, root.file(QStringLiteral("dosdevices/com5"))));
    SaveCommSetting(QStringLiteral("COM5"));
    const QString lockFolder = root.file(QStringLiteral("lock"));
    // The lock folder is replaced by a symbolic link, owned by the other user, to a temporary
    // folder elsewhere.
    QDir(lockFolder).removeRecursively();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), lockFolder));
    ASSERT_EQ(::lchown(QFile::encodeName(lockFolder).constData(), owner.uid(), owner.gid()), 0);
    controller.load();

    // The expected message names the folder the port's lock file would be in and the reason for a
    // link owned by that user's id.
    const QString refused = QStringLiteral("COM5: cannot use the lock folder %1: %2.")
                                .arg(QFileInfo(tarn::serial::PortLock::lockFilePath(device)).absolutePath(),
                                     tarn::files::ForeignLinkText(owner.uid()));
    {
        ScriptedAnswerer boxes;
        boxes.expect(refused, QStringLiteral("Com Port Error"));
        controller.getDeviceInformationClicked();
    }
    EXPECT_EQ(view.status(), QStringLiteral("Communications Port Invalid!"));
    EXPECT_EQ(view.portDialogs, 1);
    {
        ScriptedAnswerer boxes;
        boxes.expect(refused, QStringLiteral("Com Port Error"));
        controller.startTransfer();
    }
    EXPECT_FALSE(context.flowRunning);
    // The folder behind the link staying empty shows no lock file was made through it.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty()) << "the link was not followed";
    ::close(master);
}

TEST_F(LoaderControllerTest, HelpOpensTheFileAsOneArgumentOrSaysWhyNot)
{
    QString program;
    QStringList arguments;
    bool starts = true;
    QString viewer = QStringLiteral("/usr/bin/viewer");
    // The first function gives the viewer program, where empty stands for none found; the second
    // records what would be run and reports a failed start when starts is false.
    controller.setHelpLauncher(HelpLauncher([&] { return viewer; },
                                            [&](const QString& p, const QStringList& a,
                                                const std::function<void(HelpLauncher::Failure, int)>& failed) {
                                                program = p;
                                                arguments = a;
                                                if (!starts)
                                                    failed(HelpLauncher::Failure::NotStarted, -1);
                                            }));
    const QString help = controller.helpFile();
    EXPECT_TRUE(help.startsWith(programFolder));

    {
        ScriptedAnswerer boxes;
        boxes.expect(QStringLiteral("The help file %1 was not found.").arg(help), QStringLiteral("Help"));
        controller.helpContents();
    }
    // A missing help file is reported before the launcher is asked anything.
    EXPECT_TRUE(program.isEmpty());

    writeFile("program/tarn load.html", "<html></html>");
    controller.helpContents();
    EXPECT_EQ(program, viewer);
    // The help path contains a space, yet it arrives as one argument.
    EXPECT_EQ(arguments, QStringList{help});

    viewer.clear();
    {
        ScriptedAnswerer boxes;
        boxes.expect(QStringLiteral("No program to show help files was found on this computer. "
                                    "You can open the help file %1 yourself.").arg(help),
                     QStringLiteral("Help"));
        controller.helpContents();
    }
    viewer = QStringLiteral("/usr/bin/viewer");
    // The launcher now reports that the viewer did not start, which gives the not-started message
    // naming the viewer.
    starts = false;
    {
        ScriptedAnswerer boxes;
        boxes.expect(QStringLiteral("The help viewer /usr/bin/viewer could not be started. "
                                    "You can open the help file %1 yourself.").arg(help),
                     QStringLiteral("Help"));
        controller.helpContents();
    }
}

// The desktop's opener, run for real: when it finds no program for web pages, the user
// is told that no viewer could be started; when the viewer it started ends in failure
// (the help may have been shown), the user is told that, not that none started.
TEST_F(LoaderControllerTest, HelpTellsANoViewerFromAViewerThatEndedInFailure)
{
    writeFile("program/tarn load.html", "<html></html>");
    struct Case {
        const char* opener;
        QString text;
    };
    const QString help = controller.helpFile();
    const Case cases[] = {
        {"#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n",
         QStringLiteral("No viewer could be started for the help file %1. "
                        "You can open the file yourself in a web browser.")
             .arg(help)},
        {"#!/bin/sh\nexit 4\n",
         QStringLiteral("The help viewer ended with an error (exit status 4) after it was given the help file %1. "
                        "If the help was not shown, you can open the file yourself in a web browser.")
             .arg(help)},
        {"#!/bin/sh\nkill -TERM $$\n",
         QStringLiteral("The help viewer ended with an error (it was stopped by a signal) after it was given the help "
                        "file %1. If the help was not shown, you can open the file yourself in a web browser.")
             .arg(help)},
    };
    // PATH is saved first; each case puts only the folder of the script on PATH and restores it
    // right after helpContents returns, and a default HelpLauncher runs the script for real.
    const QByteArray savedPath = qgetenv("PATH");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener);
        // A script that writes "no method available" and exits with 3 counts as no viewer, exit
        // status 4 as a viewer that failed, and a script that kills itself as one stopped by a
        // signal.
        const QString opener = writeFile("bin/xdg-open", c.opener);
        ASSERT_TRUE(QFile::setPermissions(opener, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner));
        qputenv("PATH", QFile::encodeName(QFileInfo(opener).path()));
        controller.setHelpLauncher(HelpLauncher());
        ScriptedAnswerer boxes;
        boxes.expect(c.text, QStringLiteral("Help"));
        controller.helpContents();
        qputenv("PATH", savedPath);
        // The message may come after helpContents returns, as the opener is still running, so the
        // test waits up to 60 seconds for every expected box.
        EXPECT_EQ(tarn::ui::WaitUntil([&] { return boxes.allShown(); }, 60000), tarn::ui::WaitEnd::Condition);
    }
}

TEST_F(LoaderControllerTest, ExitAndPortDialogWaitForTheFlow)
{
    // While a flow runs, exit and the port dialog do nothing and the window may not close; once
    // the flow ends, each click acts once.
    context.flowRunning = true;
    controller.exitClicked();
    controller.configureClicked();
    EXPECT_EQ(view.quits, 0);
    EXPECT_EQ(view.portDialogs, 0);
    EXPECT_FALSE(controller.canClose());
    context.flowRunning = false;
    controller.exitClicked();
    controller.configureClicked();
    EXPECT_EQ(view.quits, 1);
    EXPECT_EQ(view.portDialogs, 1);
}
