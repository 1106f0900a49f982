// The file and folder commands, in-process over a fixture tree in a fresh machine root,
// and a packed script through vaqstub.
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "tests/setup/fileutil/pe_image.h"
#include "tests/setup/files/files_run.h"
#include "tests/setup/files/zip_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;

namespace {

// Writes a file by its Windows path in the current machine root.
void put(const QString& windowsPath, const QByteArray& contents = "x")
{
    // toNative maps the Windows path into the current machine root. The parent folders are made
    // first, so the open does not fail on a missing folder.
    const QString native = tarn::paths::toNative(windowsPath);
    QDir().mkpath(QFileInfo(native).path());
    QFile f(native);
    // An ASSERT in a void helper returns only from put, so the calling test goes on after the
    // failure is recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << native.toStdString();
    f.write(contents);
}

bool there(const QString& windowsPath)
{
    const QFileInfo info(tarn::paths::toNative(windowsPath));
    // QFileInfo::exists follows links, so a link whose target is gone would read as absent;
    // isSymLink counts it as there.
    return info.exists() || info.isSymLink();
}

} // namespace

// The second parameter makes the search descend into subfolders, and the third adds folders to the
// list. LIST (TRUE, TRUE) holds A\B\g, then A\B, then f, joined by |. PLAIN (FALSE, FALSE) has
// only f. QUOTED (TRUE, FALSE) finds x.txt one folder down and quotes it because of its blank.
TEST(FindAllFiles, ListsDeeperEntriesFirstWithProgressAndQuotesItemsWithBlanks)
{
    CommandRun r;
    put("C:\\fx\\A\\f");
    put("C:\\fx\\A\\B\\g");
    put("C:\\fx\\Two Words\\x.txt");
    // A mask under a folder that does not exist is no error; it just leaves NONE empty.
    ASSERT_EQ(r.run(Cmd("Find All Files", {"C:\\fx\\A\\*.*", "TRUE", "TRUE", "$LIST$"})
                    + Cmd("Find All Files", {"C:\\fx\\\\A\\*.*", "FALSE", "FALSE", "PLAIN"})
                    + Cmd("Find All Files", {"C:\\fx\\*.txt", "TRUE", "FALSE", "QUOTED"})
                    + Cmd("Find All Files", {"C:\\nowhere\\*.*", "TRUE", "TRUE", "NONE"})),
              ScriptOutcome::Finished);
    EXPECT_EQ(r.value("LIST"), "C:\\fx\\A\\B\\g|C:\\fx\\A\\B|C:\\fx\\A\\f");
    EXPECT_EQ(r.value("PLAIN"), "C:\\fx\\A\\f") << "a doubled backslash is one";
    EXPECT_EQ(r.value("QUOTED"), "\"C:\\fx\\Two Words\\x.txt\"");
    EXPECT_EQ(r.value("NONE"), "");
    QStringList texts;
    for (const auto& p : r.services.progress)
        texts << p.text;
    EXPECT_TRUE(texts.contains("$IGNORE$"));
    EXPECT_TRUE(texts.contains("C:\\fx\\A\\B\\g"));
}

// C:\app loses all its files and subfolders, and the link inside sub goes too without touching the
// folder it points to. The mask through the C:\elsewhere link deletes nothing outside. Masks that
// come to a drive root (an empty reference before \*.* and C:\*.*) or to nothing delete nothing,
// and the script still finishes.
TEST(DeleteFilesRecursive, EmptiesTheTreeButNeverFollowsLinksOrTakesARoot)
{
    CommandRun r;
    QTemporaryDir outside;
    QFile keep(outside.path() + "/keep.txt");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    put("C:\\app\\a.txt");
    put("C:\\app\\sub\\deeper\\b.dll");
    put("C:\\app\\sub\\c.log");
    // On this platform QFile::link makes a symbolic link, here to a folder outside the machine
    // root.
    QFile::link(outside.path(), tarn::paths::toNative("C:\\app\\sub\\away"));
    put("C:\\other\\stays.txt");
    QFile::link(outside.path(), tarn::paths::toNative("C:\\elsewhere"));
    ASSERT_EQ(r.run(SetVar("EMPTY", "") + Cmd("Delete Files Recursive", {"C:\\app\\*.*"})
                    + Cmd("Delete Files Recursive", {"C:\\elsewhere\\*.*"})
                    + Cmd("Delete Files Recursive", {"$EMPTY$\\*.*"}) + Cmd("Delete Files Recursive", {"C:\\*.*"})
                    + Cmd("Delete Files Recursive", {"$EMPTY$"})),
              ScriptOutcome::Finished);
    EXPECT_TRUE(there("C:\\app")) << "the mask's own folder stays";
    EXPECT_FALSE(there("C:\\app\\a.txt"));
    EXPECT_FALSE(there("C:\\app\\sub"));
    EXPECT_TRUE(QFile::exists(outside.path() + "/keep.txt"));
    EXPECT_TRUE(there("C:\\other\\stays.txt"));
    // This test did not write product.msi, so it came with the machine root; its survival shows
    // C:\*.* took nothing.
    EXPECT_TRUE(there("C:\\setup\\support\\product.msi"));
}

TEST(FileTests, ExistenceVersionsAndDiskSpace)
{
    struct Case {
        QString command;
        QStringList parameters;
        QString variable;
        QString expected;
    };
    const Case cases[] = {
        {"Does File/Folder Exist", {"F1", "C:\\v\\app.exe", "TRUE"}, "F1", "TRUE"},
        {"Does File/Folder Exist", {"F2", "C:\\v\\app.exe", "FALSE"}, "F2", "FALSE"},
        {"Does File/Folder Exist", {"F3", "c:\\V", "FALSE"}, "F3", "TRUE"},
        {"Does File/Folder Exist", {"F4", "C:\\v\\none", "TRUE"}, "F4", "FALSE"},
        {"Get File Version", {"C:\\v\\app.exe", "$V1$"}, "V1", "1.2.3.5"},
        {"Get File Version", {"C:\\v\\native", "V2"}, "V2", "0.0.0.0"},
        {"Check File Version", {"C1", "C:\\v\\app.exe", "FALSE", "", "1.2.3.4"}, "C1", "TRUE"},
        {"Check File Version", {"C2", "C:\\v\\app.exe", "FALSE", "", "1.2.3.5"}, "C2", "FALSE"},
        {"Check File Version", {"C3", "C:\\v\\app.exe", "FALSE", "", "1.2"}, "C3", "TRUE"},
        {"Check File Version", {"C4", "C:\\v\\app.exe", "FALSE", "", "1.3"}, "C4", "FALSE"},
        {"Check File Version", {"C5", "C:\\v\\app.exe", "TRUE", "C:\\v\\same.exe", ""}, "C5", "FALSE"},
        {"Check File Version", {"C6", "C:\\v\\app.exe", "TRUE", "C:\\v\\older.dll", ""}, "C6", "TRUE"},
        {"Check File Version", {"C7", "C:\\v\\native", "FALSE", "", "0"}, "C7", "FALSE"},
        {"Check File Version", {"C8", "C:\\v\\app.exe", "FALSE", "", "1.2.3.junk"}, "C8", "TRUE"},
        {"Check Disk Space", {"D1", "C:\\nowhere", "TRUE"}, "D1", "0"},
    };
    for (const Case& c : cases) {
        CommandRun one;
        // put writes into the current machine root, so the files are written again for each
        // iteration's own CommandRun.
        put("C:\\v\\app.exe", BuildPeImage({1, 2, 3, 5}));
        put("C:\\v\\same.exe", BuildPeImage({1, 2, 3, 5}));
        put("C:\\v\\older.dll", BuildPeImage({1, 2, 3, 4}));
        // The first 8192 bytes of the test's own executable make a file that is no PE image, and
        // its version reads as 0.0.0.0.
        QFile self("/proc/self/exe");
        ASSERT_TRUE(self.open(QIODevice::ReadOnly));
        put("C:\\v\\native", self.read(8192));
        ASSERT_EQ(one.run(Cmd(c.command, c.parameters)), ScriptOutcome::Finished) << c.command.toStdString();
        EXPECT_EQ(one.value(c.variable), c.expected) << c.command.toStdString() << " " << c.parameters.join(',').toStdString();
    }
    CommandRun r;
    put("C:\\v\\app.exe");
    ASSERT_EQ(r.run(Cmd("Check Disk Space", {"$FREE$", "C:\\v", "TRUE"}) + Cmd("Check Disk Space", {"TOTAL", "C:\\v", "FALSE"})),
              ScriptOutcome::Finished);
    EXPECT_GT(r.value("FREE").toLongLong(), 0);
    // Free and total space come from the real folder, and the total must not be smaller than the
    // free space.
    EXPECT_GE(r.value("TOTAL").toLongLong(), r.value("FREE").toLongLong());

    CommandRun bad;
    EXPECT_EQ(bad.run(Cmd("Check File Version", {"C", "C:\\v\\app.exe", "FALSE", "", "x.2"})), ScriptOutcome::ScriptError)
        << "a version part before a dot that is no number is an error";
}

// Extract Path rewrites the variable in place by code, and the doubled backslash in the value
// reads as one. For setup.tar.gz only the last dot counts: code 1 gives setup.tar and code 2 gives
// gz. Codes 3 to 5 give the folder, its parent and the drive, each ending in a backslash, and
// codes 6 and 7 give the whole path.
TEST(ExtractAndConvertPath, CodesZeroToSevenAndTheLongForm)
{
    const QString value = "C:\\Data\\\\Tarn Suite\\setup.tar.gz";
    const QString expected[] = {"setup.tar.gz", "setup.tar", "gz", "C:\\Data\\Tarn Suite\\", "C:\\Data\\", "C:\\",
                                "C:\\Data\\Tarn Suite\\setup.tar.gz", "C:\\Data\\Tarn Suite\\setup.tar.gz"};
    for (int code = 0; code <= 7; ++code) {
        CommandRun r;
        ASSERT_EQ(r.run(SetVar("P", value) + Cmd("Extract Path", {"P", QString::number(code)})), ScriptOutcome::Finished);
        EXPECT_EQ(r.value("P"), expected[code]) << "code " << code;
    }
    CommandRun noExtension;
    // The dot in the folder name a.d is not an extension, so code 2 on a file name without one
    // gives an empty value.
    ASSERT_EQ(noExtension.run(SetVar("P", "C:\\a.d\\name") + Cmd("Extract Path", {"P", "2"})), ScriptOutcome::Finished);
    EXPECT_EQ(noExtension.value("P"), "");
    CommandRun notANumber;
    // A code that is no number ends the script with ScriptError.
    EXPECT_EQ(notANumber.run(SetVar("P", "C:\\x") + Cmd("Extract Path", {"P", "two"})), ScriptOutcome::ScriptError);

    CommandRun convert;
    put("C:\\Program Files\\Tarn\\Tool.EXE");
    // With FALSE, Convert Path gives the long form in the casing found on disk, keeping the drive
    // letter as written. With TRUE it asks for the short form.
    ASSERT_EQ(convert.run(SetVar("L", "c:\\program files\\tarn\\tool.exe") + SetVar("S", "C:\\Program Files\\Tarn")
                          + Cmd("Convert Path", {"L", "FALSE"}) + Cmd("Convert Path", {"S", "TRUE"})),
              ScriptOutcome::Finished);
    EXPECT_EQ(convert.value("L"), "c:\\Program Files\\Tarn\\Tool.EXE");
    EXPECT_EQ(convert.value("S"), "C:\\Program Files\\Tarn") << "the long path is its own short form";
}

// Codes map onto the machine root's folders, and with the all-users flag code 20 moves from
// Program Files to Common Files. Code 26 builds on the current user's AppData shell folder. Code
// 27 takes the W3SVC virtual root "/" up to its first comma. Codes 9, 10 and 28 give empty values.
TEST(GetFolderLocation, CodesMapOntoTheMachinesFolders)
{
    struct Case {
        QString code;
        QString allUsers;
        QString expected;
    };
    const Case cases[] = {
        {"20", "FALSE", "C:\\Program Files\\"},
        {"20", "TRUE", "C:\\Program Files\\Common Files\\"},
        {"15", "TRUE", "C:\\ProgramData\\"},
        {"17", "TRUE", "C:\\Users\\Public\\Desktop\\"},
        {"18", "TRUE", "C:\\Windows\\Fonts\\"},
        {"23", "FALSE", "C:\\Windows\\System32\\"},
        {"25", "FALSE", "C:\\Windows\\"},
        {"9", "FALSE", ""},
        {"10", "FALSE", ""},
        {"26", "FALSE", "D:\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch\\"},
        {"27", "FALSE", "C:\\inetpub\\wwwroot\\"},
        {"28", "FALSE", ""},
    };
    for (const Case& c : cases) {
        CommandRun r;
        // The registry values are written again for every case, after that case's CommandRun is
        // made.
        tarn::registry::Registry registry;
        registry.setValue(tarn::registry::Root::CurrentUser,
                          "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "AppData",
                          tarn::registry::Value::fromString("D:\\Roaming"));
        registry.setValue(tarn::registry::Root::LocalMachine,
                          "SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters\\Virtual Roots", "/",
                          tarn::registry::Value::fromString("C:\\inetpub\\wwwroot,,205"));
        ASSERT_EQ(r.run(Cmd("Get Folder Location", {"F", c.code, c.allUsers})), ScriptOutcome::Finished);
        EXPECT_EQ(r.value("F"), c.expected) << "code " << c.code.toStdString();
    }
    CommandRun fromRegistry;
    tarn::registry::Registry registry;
    // When ProgramFilesDir is set, code 20 without all users follows it and adds the trailing
    // backslash.
    registry.setValue(tarn::registry::Root::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                      tarn::registry::Value::fromString("D:\\Apps"));
    ASSERT_EQ(fromRegistry.run(Cmd("Get Folder Location", {"F", "20", "FALSE"})), ScriptOutcome::Finished);
    EXPECT_EQ(fromRegistry.value("F"), "D:\\Apps\\");
}

// After its doubled backslash is read as one, T ends in a single backslash, so $T$New is
// C:\Target\New.
TEST(InstallerBackedFileCommands, QueueTheirPropertiesInOrder)
{
    CommandRun r;
    const QString script = SetVar("T", "C:\\Target\\\\") + "> Create Folder\n@media-id 1A\n| $T$New\n"
        + "> Create Shortcut\n@media-id 2B\n| $T$app.exe\n| Tarn Configurator\n| $T$Menu\n| Opens it\n| 5\n| 6\n"
        + "> Copy/Move Local Files\n@media-id 3C\n| C:\\from\n| 2\n| $T$to\n"
        + "> Install Files\n@media-id 4D\n| 1\n| 2\n| $T$\n";
    ASSERT_EQ(r.run(script), ScriptOutcome::Finished);
    // Every media command is first queued inactive; those that run activate their rows.
    EXPECT_EQ(r.ctx.installerPropertyQueue,
              (QStringList{"A1A", "FALSE", "A2B", "FALSE", "A3C", "FALSE", "A4D", "FALSE", "A1A", "TRUE", "P1A_1", "C:\\Target\\New", "A2B", "TRUE", "P2B_1", "C:\\Target\\Menu", "P2B_2",
                           "C:\\Target\\app.exe", "P2B_3", "5", "P2B_4", "6", "A3C", "TRUE", "P3C_1", "C:\\from", "P3C_2",
                           "C:\\Target\\to", "A4D", "TRUE", "P4D_1", "C:\\Target\\"}));
    // Only some parameters are queued. Copy/Move skips its 2, and Install Files skips its 1 and 2.
    // Create Shortcut queues its menu folder, target and two numbers. Its name and description go
    // to shortcutTranslations under P2B_1 instead, with a short name before the |.
    EXPECT_EQ(r.ctx.shortcutTranslations, (QStringList{"P2B_1", "Tarn C~1|Tarn Configurator", "Opens it"}));
}

TEST(Extract7ZipArchive, UnpacksThroughTheArchiveLibraryAndReportsFailures)
{
    CommandRun r;
    // This creates C:\media along the way, so WriteZip writes into an existing folder.
    put("C:\\media\\placeholder");
    WriteZip(tarn::paths::toNative("C:\\media\\pack.zip"), "docs/readme.txt", "hello\r\n");
    put("C:\\media\\broken.zip", "no archive");
    // Each extraction reports into its own variable. A good archive gives SUCCESS, a file that is
    // no archive gives a non-empty message, and a missing file gives a fixed message. None of
    // these failures ends the script.
    ASSERT_EQ(r.run(Cmd("Extract 7Zip Archive", {"C:\\media\\pack.zip", "C:\\out", "OK", "", "TRUE", "TRUE"})
                    + Cmd("Extract 7Zip Archive", {"C:\\media\\broken.zip", "C:\\out2", "BAD", "", "TRUE", "TRUE"})
                    + Cmd("Extract 7Zip Archive", {"C:\\media\\none.zip", "C:\\out3", "NONE", "", "TRUE", "TRUE"})),
              ScriptOutcome::Finished);
    EXPECT_EQ(r.value("OK"), "SUCCESS");
    QFile extracted(tarn::paths::toNative("C:\\out\\docs\\readme.txt"));
    ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
    EXPECT_EQ(extracted.readAll(), "hello\r\n");
    // The extraction's progress: the file and how far it got.
    ASSERT_FALSE(r.services.progress.isEmpty());
    EXPECT_EQ(r.services.progress.first().text, "readme.txt, 1% complete");
    EXPECT_FALSE(r.value("BAD").isEmpty());
    EXPECT_NE(r.value("BAD"), "SUCCESS");
    EXPECT_EQ(r.value("NONE"), "The archive file was not found");
}

TEST(Extract7ZipArchive, UnpacksArchivesThatHoldAnEntryForTheirOwnFolder)
{
    const QString bsdtar = QStandardPaths::findExecutable("bsdtar");
    // Skips rather than fails where the tool is missing.
    if (bsdtar.isEmpty())
        GTEST_SKIP() << "bsdtar is not installed (Debian package libarchive-tools)";
    CommandRun r;
    put("C:\\packed\\docs\\readme.txt", "hello\r\n");
    const QString packed = tarn::paths::toNative("C:\\packed");
    // bsdtar stores "./" for the folder it packs, and "./" before every name.
    for (const char* format : {"zip", "7zip"}) {
        const QString archive = tarn::paths::toNative(QString("C:\\media\\dot.") + format);
        QDir().mkpath(QFileInfo(archive).path());
        // execute returns the tool's exit code, 0 on success. -C makes "." stand for the packed
        // folder, so every entry starts with "./".
        ASSERT_EQ(QProcess::execute(bsdtar, {"-C", packed, "-c", "-f", archive, "--format", format, "."}), 0);
    }
    ASSERT_EQ(r.run(Cmd("Extract 7Zip Archive", {"C:\\media\\dot.zip", "C:\\outzip", "ZIP", "", "TRUE", "TRUE"})
                    + Cmd("Extract 7Zip Archive", {"C:\\media\\dot.7zip", "C:\\out7z", "SEVEN", "", "TRUE", "TRUE"})),
              ScriptOutcome::Finished);
    EXPECT_EQ(r.value("ZIP"), "SUCCESS");
    EXPECT_EQ(r.value("SEVEN"), "SUCCESS");
    // Despite the "./" entries, readme.txt must land at docs\readme.txt directly under each
    // destination.
    for (const char* folder : {"C:\\outzip", "C:\\out7z"}) {
        QFile extracted(tarn::paths::toNative(QString(folder) + "\\docs\\readme.txt"));
        ASSERT_TRUE(extracted.open(QIODevice::ReadOnly)) << folder;
        EXPECT_EQ(extracted.readAll(), "hello\r\n");
    }
}
