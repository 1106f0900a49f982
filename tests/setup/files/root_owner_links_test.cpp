// The setup program's own file commands as an administrator runs them over a machine
// root whose drive C: another account owns, who plants links in it: nothing is reached through
// that account's links, while the running account's own links still lead where they
// point.
#include "platform/paths/paths.h"
#include "setup/fileutil/pending_deletes.h"
#include "tests/setup/files/files_run.h"
#include "tests/setup/files/zip_fixture.h"
#include "tests/support/local_user.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;
using tarn::testing::ActingAs;
using tarn::testing::LocalUser;

namespace {

QString nativeOf(const QString& windowsPath)
{
    return tarn::paths::toNative(windowsPath);
}

// A machine root only root can change, whose drive C: is opened to the account `owner`
// (as a script's permission commands can), with a folder only root may enter outside
// it, and the owner's links into that folder: at a folder (C:\planted), at a file
// (C:\data\note.txt) and at a folder inside a tree (C:\data\away).
class RootOwnersLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "running as root over a second account's machine root needs root";
        owner.emplace(QStringLiteral("f"));
        if (!owner->exists())
            GTEST_SKIP() << "useradd could not make the test user";
        ASSERT_EQ(::chmod(QFile::encodeName(r.nativeRoot()).constData(), 0755), 0);
        ASSERT_TRUE(QDir().mkpath(r.nativeRoot() + QStringLiteral("/drive_c")));
        ASSERT_EQ(::chown(QFile::encodeName(r.nativeRoot() + QStringLiteral("/drive_c")).constData(), owner->uid(),
                          owner->gid()),
                  0);
        ASSERT_TRUE(QDir().mkpath(outside.filePath("sub")));
        tarn::test::WriteTestFile(outside.filePath("readme.txt"), "[s]\r\nk=secret\r\n");
        tarn::test::WriteTestFile(outside.filePath("victim.txt"), "victim\r\n");
        tarn::test::WriteTestFile(outside.filePath("sub/inner.txt"), "inner\r\n");
        WriteZip(nativeOf("C:\\setup\\support\\pack.zip"), "docs/readme.txt", "from the archive\r\n");
        const QString driveC = r.nativeRoot() + QStringLiteral("/drive_c");
        {
            const ActingAs attacker(*owner);
            ASSERT_TRUE(attacker.ok());
            ASSERT_TRUE(QDir().mkpath(driveC + "/data"));
            tarn::test::WriteTestFile(driveC + "/data/plain.txt", "owner's\r\n");
            ASSERT_TRUE(QFile::link(outside.path(), driveC + "/planted"));
            ASSERT_TRUE(QFile::link(outside.filePath("victim.txt"), driveC + "/data/note.txt"));
            ASSERT_TRUE(QFile::link(outside.path(), driveC + "/data/away"));
        }
        before = tarn::test::TestTreeEntries(outside.path());
    }

    // Whether a trace line says that the command left the path for another account's link.
    bool traced(const QString& command, const QString& native, const QString& reason) const
    {
        for (const QString& line : r.services.traceLines)
            if (line.contains(command) && line.contains(native) && line.contains(reason))
                return true;
        return false;
    }

    CommandRun r;
    std::optional<LocalUser> owner;
    QTemporaryDir outside;
    QMap<QString, QByteArray> before;
};

const QString kForeignLink = QStringLiteral("link of another account");

TEST_F(RootOwnersLinks, FileCommandsRefuseTheOwnersLinksAndChangeNothingOutside)
{
    struct Case {
        const char* what;
        QString command;
        QStringList parameters;
        QString tracedPath; // below drive_c
        QString resultVariable;
        QString result;
    };
    const Case cases[] = {
        {"text written through a link at a folder", "Write to Text File", {"C:\\planted\\readme.txt", "new", "FALSE"},
         "planted", {}, {}},
        {"text written at a link to a file", "Write to Text File", {"C:\\data\\note.txt", "new", "TRUE"},
         "data/note.txt", {}, {}},
        {"a tree emptied from a link at a folder", "Delete Files Recursive", {"C:\\planted\\*.*"}, "planted", {}, {}},
        {"a tree emptied through a link at a folder", "Delete Files Recursive", {"C:\\planted\\sub\\*.*"},
         "planted", {}, {}},
        {"a tree holding links at a file and a folder", "Delete Files Recursive", {"C:\\data\\*.*"},
         "data/note.txt", {}, {}},
        {"an archive unpacked into a link at a folder", "Extract 7Zip Archive",
         {"C:\\setup\\support\\pack.zip", "C:\\planted", "INTO", "", "TRUE", "TRUE"}, "planted", "INTO",
         "The target folder cannot be used: C:\\planted"},
        {"an archive unpacked through a link at a folder", "Extract 7Zip Archive",
         {"C:\\setup\\support\\pack.zip", "C:\\planted\\new", "THROUGH", "", "TRUE", "TRUE"}, "planted", "THROUGH",
         "The target folder cannot be used: C:\\planted\\new"},
    };
    QString script;
    for (const Case& c : cases)
        script += Cmd(c.command, c.parameters);
    // Reads through the links find nothing either.
    script += Cmd("Get INI File Settings", {"INI", "C:\\planted\\readme.txt", "s", "k"})
        + Cmd("Read from Text File", {"C:\\data\\note.txt", "LINE", "END"});
    ASSERT_EQ(r.run(script), ScriptOutcome::Finished);

    const QString driveC = r.nativeRoot() + QStringLiteral("/drive_c/");
    for (const Case& c : cases) {
        EXPECT_TRUE(traced(c.command, driveC + c.tracedPath, kForeignLink))
            << c.what << "\n" << r.services.traceLines.join(u'\n').toStdString();
        if (!c.resultVariable.isEmpty()) {
            EXPECT_EQ(r.value(c.resultVariable), c.result) << c.what;
        }
    }
    EXPECT_EQ(tarn::test::TestTreeEntries(outside.path()), before) << "nothing outside the machine root changed";
    EXPECT_TRUE(QFileInfo(driveC + "data/note.txt").isSymLink()) << "the owner's link is the owner's to remove";
    EXPECT_TRUE(QFileInfo(driveC + "data/away").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(driveC + "data/plain.txt")) << "the rest of the tree is deleted as before";
    EXPECT_EQ(r.value("INI"), "");
    EXPECT_EQ(r.value("LINE"), "");
    EXPECT_EQ(r.value("END"), "TRUE");
}

TEST_F(RootOwnersLinks, DeletionsListedByTheOwnerStayInsideTheRoot)
{
    // The list lies in the root itself, which only root may change: written there, and
    // later planted as a link, by root and handed to the owner, as the owner would have
    // made them in a root of its own.
    const QString list = PendingDeletesFile();
    tarn::test::WriteTestFile(list, ("C:\\planted\\readme.txt\n" + tarn::paths::toWindows(outside.filePath("victim.txt")) + "\n"
                     + "C:\\data\\note.txt\nC:\\data\\plain.txt\n")
                        .toUtf8());
    ASSERT_EQ(::lchown(QFile::encodeName(list).constData(), owner->uid(), owner->gid()), 0);
    const QStringList left = CarryOutPendingDeletes();
    EXPECT_EQ(left.filter(kForeignLink).size(), 2) << left.join(u'\n').toStdString();
    EXPECT_EQ(left.filter("not below the machine root").size(), 1) << left.join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(nativeOf("C:\\data\\plain.txt"))) << "a file in the root goes";
    EXPECT_TRUE(QFileInfo(nativeOf("C:\\data\\note.txt")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(list));

    // The list itself planted as a link: neither written through nor read.
    ASSERT_TRUE(QFile::link(outside.filePath("victim.txt"), list));
    ASSERT_EQ(::lchown(QFile::encodeName(list).constData(), owner->uid(), owner->gid()), 0);
    DeleteFileAtReboot("C:\\old\\stale.dll");
    const QStringList refused = CarryOutPendingDeletes();
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused.first().contains(list) && refused.first().contains(kForeignLink)) << refused.first().toStdString();
    EXPECT_EQ(tarn::test::TestTreeEntries(outside.path()), before) << "nothing outside the machine root changed";
}

TEST_F(RootOwnersLinks, TheRunningAccountsOwnLinksAndTheOwnersFilesAreKept)
{
    QTemporaryDir moved; // a program folder moved to another disk, linked back by root itself
    const QString driveC = r.nativeRoot() + QStringLiteral("/drive_c/");
    ASSERT_TRUE(QFile::link(moved.path(), driveC + "mine"));
    ASSERT_TRUE(QFile::link(moved.filePath("own.txt"), driveC + "data/own.txt"));
    {
        const ActingAs attacker(*owner);
        ASSERT_TRUE(attacker.ok());
        tarn::test::WriteTestFile(driveC + "data/kept.txt", "first\r\n");
        ASSERT_EQ(::chmod(QFile::encodeName(driveC + "data/kept.txt").constData(), 0640), 0);
    }
    ASSERT_EQ(r.run(Cmd("Write to Text File", {"C:\\mine\\log.txt", "through my link", "FALSE"})
                    + Cmd("Write to Text File", {"C:\\data\\own.txt", "at my link", "FALSE"})
                    + Cmd("Write to Text File", {"C:\\data\\kept.txt", "second", "FALSE"})
                    + Cmd("Extract 7Zip Archive", {"C:\\setup\\support\\pack.zip", "C:\\mine\\out", "OK", "", "TRUE", "TRUE"})),
              ScriptOutcome::Finished);
    EXPECT_EQ(tarn::test::ReadTestFile(moved.filePath("log.txt")), "through my link\r\n");
    EXPECT_EQ(tarn::test::ReadTestFile(moved.filePath("own.txt")), "at my link\r\n");
    EXPECT_TRUE(QFileInfo(driveC + "data/own.txt").isSymLink()) << "a link written through stays a link";
    EXPECT_EQ(r.value("OK"), "SUCCESS");
    EXPECT_EQ(tarn::test::ReadTestFile(moved.filePath("out/docs/readme.txt")), "from the archive\r\n");

    const QByteArray kept = QFile::encodeName(driveC + "data/kept.txt");
    struct stat st {};
    ASSERT_EQ(::stat(kept.constData(), &st), 0);
    EXPECT_EQ(tarn::test::ReadTestFile(driveC + "data/kept.txt"), "first\r\nsecond\r\n");
    EXPECT_EQ(st.st_uid, owner->uid()) << "an edited file stays its owner's";
    EXPECT_EQ(st.st_gid, owner->gid());
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(tarn::test::TestTreeEntries(outside.path()), before);
}

} // namespace
