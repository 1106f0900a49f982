// Path texts, listings, tree emptying, long and short forms, file versions and the
// deletion at the next start, on real files in a fresh machine root.
#include "platform/paths/paths.h"
#include "setup/fileutil/file_utilities.h"
#include "tests/setup/fileutil/machine_tree.h"
#include "tests/setup/fileutil/pe_image.h"

#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;

// Covers several edge cases. An empty input stays empty, and only one trailing backslash is
// removed. Only the last extension is taken off, and a dot in a folder name is not treated as an
// extension. The extension keeps its case. The drive of a \\server\share path is the share, and a
// rooted path without a drive has none. RemoveQuotes keeps the trailing backslash, while the
// combined function drops it too.
TEST(PathText, TrailingBackslashesNamePartsAndQuotes)
{
    struct Case {
        // Every tested function takes and returns a QString, so one table and one loop check them
        // all.
        QString (*op)(const QString&);
        QString in, out;
    };
    const Case cases[] = {
        {AddTrailingBackslash, "", ""},
        {AddTrailingBackslash, "C:", "C:\\"},
        {AddTrailingBackslash, "C:\\", "C:\\"},
        {RemoveTrailingBackslash, "C:\\a\\\\", "C:\\a\\"},
        {RemoveTrailingBackslash, "", ""},
        {ExtractBaseName, "C:\\x\\setup.exe", "setup"},
        {ExtractBaseName, "a.exe.exe", "a.exe"},
        {ExtractBaseName, "a.txt.bak.txt", "a.txt.bak"},
        {ExtractBaseName, "C:\\dir.d\\noext", "noext"},
        {ExtractFileExtNoDot, "C:\\dir.d\\noext", ""},
        {ExtractFileExtNoDot, "C:\\a\\b.TxT", "TxT"},
        {ExtractFilePath, "C:\\a\\b.txt", "C:\\a\\"},
        {ExtractFileName, "C:b.txt", "b.txt"},
        {ExtractFileDrive, "C:\\a", "C:"},
        {ExtractFileDrive, "\\\\srv\\share\\a", "\\\\srv\\share"},
        {ExtractFileDrive, "\\a", ""},
        {RemoveQuotes, "\"C:\\a b\\\"", "C:\\a b\\"},
        {StripQuotesAndTrailingBackslash, "\"C:\\a b\\\"", "C:\\a b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.op(c.in), c.out) << c.in.toStdString();
    EXPECT_TRUE(IsValidFileName("C:\\a\\ok name.txt"));
    EXPECT_FALSE(IsValidFileName("C:\\a\\bad?.txt"));
}

// The whole name must match, so "*.txt" rejects "a.txt.bak". "*.*" and "setup.*" also match names
// without a dot. An empty mask matches nothing. "*ab?" has to retry past its first "ab" to match
// "abcabd".
TEST(FileMask, WindowsWildcardsIgnoreCase)
{
    EXPECT_TRUE(MatchesFileMask("README", "*.*"));
    EXPECT_TRUE(MatchesFileMask("a.TXT", "*.txt"));
    EXPECT_FALSE(MatchesFileMask("a.txt.bak", "*.txt"));
    EXPECT_TRUE(MatchesFileMask("ab1.log", "ab?.LOG"));
    EXPECT_TRUE(MatchesFileMask("setup", "setup.*"));
    EXPECT_FALSE(MatchesFileMask("x", ""));
    EXPECT_TRUE(MatchesFileMask("abcabd", "*ab?"));
    EXPECT_FALSE(MatchesFileMask("abcabe", "*abd"));
    EXPECT_TRUE(MatchesFileMask("a", "a**"));
    // A 200-character name and a mask of many stars that cannot match; the test expects the
    // no-match answer to come back.
    EXPECT_FALSE(MatchesFileMask(QString(200, 'a'), "*a*a*a*a*a*a*a*a*a*a*a*a*b")) << "many stars end quickly";
}

// The files matching the mask path, and when recursing those of every sub-folder.
QStringList filesMatching(const QString& maskPath, bool recurse)
{
    // Only the recurse flag is set, so folders themselves are left out of the result.
    ListingOptions options;
    options.recurse = recurse;
    return FindFiles(maskPath, options);
}

// Every listing puts a sub-folder's contents before the sub-folder itself. Within a folder the
// entries come in name order: "B", then "c.log", then "f.txt". A trailing backslash on the folder
// is accepted, and a missing folder gives an empty list.
TEST(Listings, DeeperEntriesStandBeforeTheFoldersThatHoldThem)
{
    MachineTree t;
    t.file("C:\\fx\\A\\f.txt");
    t.file("C:\\fx\\A\\B\\g.txt");
    t.file("C:\\fx\\A\\B\\h.log");
    t.file("C:\\fx\\A\\c.log");
    t.folder("C:\\fx\\A\\B\\C");

    EXPECT_EQ(ListSubFolders("C:\\fx\\A", true), (QStringList{"C:\\fx\\A\\B\\C", "C:\\fx\\A\\B"}));
    EXPECT_EQ(ListSubFolders("C:\\fx\\A\\", false), (QStringList{"C:\\fx\\A\\B"}));
    EXPECT_EQ(filesMatching("C:\\fx\\A\\*.txt", true), (QStringList{"C:\\fx\\A\\B\\g.txt", "C:\\fx\\A\\f.txt"}));
    EXPECT_EQ(filesMatching("C:\\fx\\A\\*.*", false), (QStringList{"C:\\fx\\A\\c.log", "C:\\fx\\A\\f.txt"}));
    ListingOptions withFolders;
    withFolders.recurse = true;
    withFolders.includeFolders = true;
    EXPECT_EQ(FindFiles("C:\\fx\\A\\*.*", withFolders),
              (QStringList{"C:\\fx\\A\\B\\C", "C:\\fx\\A\\B\\g.txt", "C:\\fx\\A\\B\\h.log", "C:\\fx\\A\\B", "C:\\fx\\A\\c.log",
                           "C:\\fx\\A\\f.txt"}));
    EXPECT_TRUE(filesMatching("C:\\fx\\missing\\*.*", true).isEmpty());

    // A stop request ends the listing with what it has.
    int found = 0;
    // fileFound counts the reported entries. Once stopRequested says true, the listing returns the
    // three entries it has gathered, and none of folder A's own files.
    ListingOptions stopping = withFolders;
    stopping.fileFound = [&](const QString&) { ++found; };
    stopping.stopRequested = [&] { return found >= 2; };
    EXPECT_EQ(FindFiles("C:\\fx\\A\\*.*", stopping), (QStringList{"C:\\fx\\A\\B\\C", "C:\\fx\\A\\B\\g.txt", "C:\\fx\\A\\B\\h.log"}));
}

// The link "away" is listed once under its own name, and keep.txt behind it is never listed.
// EmptyFolder removes the link itself.
TEST(Listings, LinksAreListedAsThemselvesAndNeverEntered)
{
    MachineTree t;
    QFile outsideFile(t.outside() + "/keep.txt");
    ASSERT_TRUE(outsideFile.open(QIODevice::WriteOnly));
    outsideFile.close();
    t.file("C:\\fx\\own.txt");
    t.link("C:\\fx\\away", t.outside());

    EXPECT_EQ(filesMatching("C:\\fx\\*.*", true), (QStringList{"C:\\fx\\away", "C:\\fx\\own.txt"}));
    EmptyFolder("C:\\fx", true);
    EXPECT_FALSE(t.exists("C:\\fx\\away"));
    EXPECT_FALSE(t.exists("C:\\fx\\own.txt"));
    EXPECT_TRUE(QFile::exists(t.outside() + "/keep.txt")) << "the link's target is not touched";
}

// Without recursion only the files directly in the folder go, and the sub-folder and its file
// stay. With recursion the sub-folders go too, but the folder itself stays.
TEST(Listings, EmptyFolderKeepsSubFoldersWithoutRecurseAndRefusesRoots)
{
    MachineTree t;
    t.file("C:\\fx\\a.txt");
    t.file("C:\\fx\\sub\\b.txt");
    EmptyFolder("C:\\fx\\", false);
    EXPECT_FALSE(t.exists("C:\\fx\\a.txt"));
    EXPECT_TRUE(t.exists("C:\\fx\\sub\\b.txt"));
    EmptyFolder("C:\\fx", true);
    EXPECT_FALSE(t.exists("C:\\fx\\sub"));
    EXPECT_TRUE(t.exists("C:\\fx"));

    t.file("C:\\keep.txt");
    // Each refused path is also passed to EmptyFolder. C:\keep.txt surviving afterwards shows that
    // none of them was emptied. The refused paths include a drive, its root, an empty path, paths
    // without a drive, Z:\, the machine root and the folder above it.
    for (const QString& refused : {QString("C:\\"), QString("C:"), QString(""), QString("\\"), QString("\\fx"),
                                   QString("Z:\\"), tarn::paths::toWindows(t.root()),
                                   tarn::paths::toWindows(QFileInfo(t.root()).path())}) {
        EXPECT_FALSE(IsRemovableTree(refused)) << refused.toStdString();
        EmptyFolder(refused, true);
    }
    EXPECT_TRUE(t.exists("C:\\keep.txt"));
    EXPECT_TRUE(IsRemovableTree("C:\\fx"));
    // Links to the machine root and to "/" are refused as well, so the check looks at where a link
    // leads and not only at its name.
    t.link("C:\\up", t.root());
    t.link("C:\\top", "/");
    EXPECT_FALSE(IsRemovableTree("C:\\up")) << "a link to the machine root";
    EXPECT_FALSE(IsRemovableTree("C:\\top")) << "a link to the Linux root";
    EmptyFolder("C:\\up", true);
    EXPECT_TRUE(t.exists("C:\\keep.txt"));
}

// Quotes and a trailing backslash are removed. Each existing part takes its case from the disk,
// while the drive letter stays as given ("c:"). A path with a missing part comes back unchanged,
// and "C:\" comes back as "C:".
TEST(PathForms, LongNamesComeFromTheDiskAndShortFormsAreTheLongPath)
{
    MachineTree t;
    t.file("C:\\Program Files\\Tarn Suite\\ReadMe.TXT");
    EXPECT_EQ(GetLongPathName("\"c:\\program files\\tarn suite\\readme.txt\\\""), "c:\\Program Files\\Tarn Suite\\ReadMe.TXT");
    EXPECT_EQ(GetLongPathName("C:\\Program Files\\missing\\x"), "C:\\Program Files\\missing\\x");
    EXPECT_EQ(GetLongPathName("C:\\"), "C:");
    EXPECT_EQ(GetShortPath("C:\\Program Files\\Tarn Suite"), "C:\\Program Files\\Tarn Suite");
    // The short form of an existing folder is its long path; of a missing one, an empty text.
    EXPECT_EQ(GetShortPath("C:\\Program Files\\none"), "");
    EXPECT_GT(GetDiskFreeBytes("C:\\Program Files"), 0);
    EXPECT_GE(GetDiskTotalBytes("C:\\"), GetDiskFreeBytes("C:\\"));
    // A folder that does not exist reports zero free bytes.
    EXPECT_EQ(GetDiskFreeBytes("C:\\no such folder"), 0);
}

TEST(FileVersions, ProgramImagesCarryTheirVersionAndOtherFilesHaveNone)
{
    MachineTree t;
    t.file("C:\\v\\app32.exe", BuildPeImage({1, 2, 3, 5}));
    t.file("C:\\v\\app64.dll", BuildPeImage({10, 0, 65535, 7}, true));
    t.file("C:\\v\\noversion.exe", BuildPeImage({1, 2, 3, 4}, false, false));
    // The last 40 bytes are cut off, so the version data that the headers point to runs past the
    // end of the file.
    QByteArray truncated = BuildPeImage({1, 2, 3, 4});
    truncated.chop(40);
    t.file("C:\\v\\truncated.exe", truncated);
    QFile self(QStringLiteral("/proc/self/exe"));
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    // The first 4096 bytes of the running test program, a file that is not a Windows program
    // image.
    t.file("C:\\v\\elf", self.read(4096));

    struct Case {
        QString file;
        bool found;
        QString text;
    };
    const Case cases[] = {
        {"C:\\v\\app32.exe", true, "1.2.3.5"},   {"C:\\v\\APP64.DLL", true, "10.0.65535.7"},
        {"C:\\v\\noversion.exe", false, "0.0.0.0"}, {"C:\\v\\truncated.exe", false, "0.0.0.0"},
        {"C:\\v\\elf", false, "0.0.0.0"},         {"C:\\v\\missing.exe", false, "0.0.0.0"},
        {"C:\\v", false, "0.0.0.0"},
    };
    for (const Case& c : cases) {
        const FileVersion v = GetFileVersionNumbers(c.file);
        EXPECT_EQ(v.found, c.found) << c.file.toStdString();
        EXPECT_EQ(v.text(), c.text) << c.file.toStdString();
    }
    EXPECT_EQ(CompareVersions({true, 1, 2, 3, 5}, {true, 1, 2, 3, 4}), 1);
    // With 0x80000000 larger than 1, the parts are compared as unsigned numbers, not signed ones.
    EXPECT_EQ(CompareVersions({true, 0x80000000u, 0, 0, 0}, {true, 1, 0, 0, 0}), 1) << "compared as unsigned numbers";
    // The found flags differ, yet the versions compare equal: only the four numbers are compared.
    EXPECT_EQ(CompareVersions({true, 1, 2, 0, 0}, {false, 1, 2, 0, 0}), 0);
}

// DeleteFileAtReboot only records the paths. CarryOutPendingDeletes removes files and empty
// folders, skips a path that never existed, keeps a folder that still holds files, and then
// deletes the list file.
TEST(PendingDeletes, TheNextStartDeletesWhatWasListed)
{
    MachineTree t;
    t.file("C:\\old\\a.dll");
    t.folder("C:\\old\\empty");
    t.file("C:\\old\\full\\b.txt");
    DeleteFileAtReboot("C:\\old\\a.dll");
    DeleteFileAtReboot("C:\\old\\empty");
    DeleteFileAtReboot("C:\\old\\full");
    DeleteFileAtReboot("C:\\old\\never.txt");
    EXPECT_TRUE(t.exists("C:\\old\\a.dll")) << "nothing is deleted before the next start";
    CarryOutPendingDeletes();
    EXPECT_FALSE(t.exists("C:\\old\\a.dll"));
    EXPECT_FALSE(t.exists("C:\\old\\empty"));
    EXPECT_TRUE(t.exists("C:\\old\\full\\b.txt")) << "a folder that is not empty stays";
    EXPECT_FALSE(QFile::exists(PendingDeletesFile()));
    CarryOutPendingDeletes(); // nothing listed: nothing happens
}

// Puts a folder first on PATH for the scope; with a recording stand-in of xdg-open
// that writes its arguments into opened.txt and exits with the given code.
class OpenerOnPath {
public:
    // With an exit code, writes a shell script named xdg-open that appends each argument in
    // brackets to opened.txt; QString::arg fills %1 and %2 and leaves printf's %s alone. Without
    // one, PATH holds only the empty temporary folder, so no opener is found.
    explicit OpenerOnPath(std::optional<int> exitCode) : m_path(qgetenv("PATH"))
    {
        if (exitCode) {
            const QString opener = m_dir.path() + "/xdg-open";
            QFile f(opener);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"%1/opened.txt\"\n"
                                   "exit %2\n")
                        .arg(m_dir.path())
                        .arg(*exitCode)
                        .toUtf8());
            f.close();
            // Owner execute permission is needed for the script to be found and run through PATH.
            QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(m_dir.path()) + (exitCode ? ":" + m_path : QByteArray()));
    }
    ~OpenerOnPath() { qputenv("PATH", m_path); }
    QString opened() const
    {
        QFile f(m_dir.path() + "/opened.txt");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

// The opener gets the native path as one argument, spaces and all, and the extra arguments are
// dropped, as the exact opened.txt text shows. The same holds for an executable desktop entry and
// for a folder. A nonzero exit from the opener and a missing opener both give -1.
TEST(ShellExecute, DocumentsAndDesktopEntriesOpenThroughTheDesktopsOpener)
{
    MachineTree t;
    t.file("C:\\docs\\read me.txt");
    t.file("C:\\docs\\tool.desktop", "[Desktop Entry]\nType=Application\nName=tool\nExec=/bin/true\n");
    const QString doc = tarn::paths::toNative("C:\\docs\\read me.txt");
    const QString entry = tarn::paths::toNative("C:\\docs\\tool.desktop");
    QFile::setPermissions(entry, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        OpenerOnPath opener(0);
        EXPECT_EQ(ShellExecuteAndWait("C:\\docs\\read me.txt", "ignored \"args\"", true, true), 0);
        EXPECT_EQ(ShellExecuteAndWait("C:\\docs\\tool.desktop", "", false, true), 0);
        EXPECT_EQ(ShellExecuteAndWait("C:\\docs", "", true, true), 0);
        EXPECT_EQ(opener.opened(), "[" + doc + "][" + entry + "][" + tarn::paths::toNative("C:\\docs") + "]")
            << "the path alone, exactly, no shell";
    }
    {
        OpenerOnPath failing(3); // the opener finds nothing that opens the file
        EXPECT_EQ(ShellExecuteAndWait("C:\\docs\\read me.txt", "", true, true), -1);
    }
    {
        OpenerOnPath none(std::nullopt); // no opener on this machine
        EXPECT_EQ(ShellExecuteAndWait("C:\\docs\\read me.txt", "", true, true), -1);
    }
}

// A missing program gives -1. The argument text is split with quotes grouping "exit 7", so sh's
// exit code comes back. Without waiting, kStillActive is returned. BrowseForFolder returns false
// here and empties the folder it was given.
TEST(ShellExecute, StartsProgramsOfThisMachineAndWaitsForTheirExitCode)
{
    MachineTree t;
    EXPECT_EQ(ShellExecuteAndWait("C:\\bin\\missing", "", true, true), -1);
    EXPECT_EQ(ShellExecuteAndWait("Z:\\bin\\sh", "-c \"exit 7\"", false, true), 7);
    EXPECT_EQ(ShellExecuteAndWait("Z:\\bin\\true", "", false, false), kStillActive);
    QString folder = "untouched";
    EXPECT_FALSE(BrowseForFolder("Pick", "C:\\", folder, nullptr, true));
    EXPECT_TRUE(folder.isEmpty());
}
