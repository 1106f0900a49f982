// What a run as root may start or load: only a file that no other account could have
// changed, nor any folder above it. Each row builds a small tree in a root-owned
// temporary folder (under /tmp, sticky and root's), where a second account owns one
// piece of it, and says whether root may open the program and, when not, what the
// reason must name.
#include "platform/files/held_name.h"
#include "platform/paths/native_files.h"
#include "tests/support/local_user.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace tarn::paths {
namespace {

using tarn::testing::ActingAs;
using tarn::testing::LocalUser;

// Every test skips unless run as root with a second account; top is the temporary folder that at()
// and the builders resolve against.
class FileToRunTest : public ::testing::Test {
public:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the rule is root's; making the second account needs root too";
        if (!account.exists())
            GTEST_SKIP() << "useradd could not make the test user";
        ASSERT_TRUE(top.isValid());
        // Mode 0755 on top, so that the modes and owners each row sets are what vary.
        ASSERT_EQ(::chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
    }
    QString at(const QString& relative) const { return top.filePath(relative); }
    // Only the last folder of relative gets mode; folders that mkpath makes above it keep their
    // default mode.
    void folder(const QString& relative, mode_t mode = 0755)
    {
        ASSERT_TRUE(QDir().mkpath(at(relative)));
        ASSERT_EQ(::chmod(QFile::encodeName(at(relative)).constData(), mode), 0);
    }
    void program(const QString& relative, mode_t mode = 0755)
    {
        QFile file(at(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script is 17 bytes; a short write fails the helper, which then returns before the
        // chmod.
        ASSERT_EQ(file.write("#!/bin/sh\nexit 0\n"), 17);
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(at(relative)).constData(), mode), 0);
    }
    void giveToAccount(const QString& relative)
    {
        // lchown changes the entry itself, so a link becomes the account's while its target keeps
        // its owner.
        ASSERT_EQ(::lchown(QFile::encodeName(at(relative)).constData(), account.uid(), account.gid()), 0);
    }
    void accountsLink(const QString& target, const QString& relative)
    {
        // Made by root and then given to the account, standing for a link the account put there.
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at(relative)).constData()), 0);
        giveToAccount(relative);
    }

    // SetUp skips every test when exists() is false, the account not having been made.
    LocalUser account{QStringLiteral("run")};
    QTemporaryDir top;
};

struct Row {
    const char* what;
    std::function<void(FileToRunTest&)> build;
    // Empty: root may run "bin/prog". Else the refusal names this entry of the tree.
    QString refusedAt;
    // Selects the expected reason: "belongs" expects the owner text, and any other value expects
    // the text about others writing.
    const char* because;
};

TEST_F(FileToRunTest, RootRunsOnlyWhatNoOtherAccountCouldHaveChanged)
{
    // Fragments the refusal must contain, chosen for each row by its because.
    const QString belongs = QStringLiteral("it belongs to ") + account.name();
    const QString othersWrite = QStringLiteral("besides its owner root, it may be written by ");
    const Row rows[] = {
        {"root's program in root's folder", [](FileToRunTest& t) { t.folder("bin"); t.program("bin/prog"); }, {}, ""},
        {"in a sticky folder others may write, as /tmp, the names there being root's",
         [](FileToRunTest& t) { t.folder("bin", 01777); t.program("bin/prog"); }, {}, ""},
        {"the account's program",
         [](FileToRunTest& t) { t.folder("bin"); t.program("bin/prog"); t.giveToAccount("bin/prog"); }, "bin/prog", "belongs"},
        {"a program others may write",
         [](FileToRunTest& t) { t.folder("bin"); t.program("bin/prog", 0775); }, "bin/prog", "write"},
        {"root's program in the account's folder",
         [](FileToRunTest& t) { t.folder("bin"); t.program("bin/prog"); t.giveToAccount("bin"); }, "bin", "belongs"},
        {"a folder others may write",
         [](FileToRunTest& t) { t.folder("bin", 0775); t.program("bin/prog"); }, "bin", "write"},
        {"a folder all may write, without the sticky bit",
         [](FileToRunTest& t) { t.folder("bin", 0777); t.program("bin/prog"); }, "bin", "write"},
        {"root's folder inside the account's, which he may move or replace",
         [](FileToRunTest& t) {
             // bin is root's link into home/bin; the refusal names home, the account's folder
             // above the program, and not the link.
             t.folder("home"); t.folder("home/bin"); t.program("home/bin/prog"); t.giveToAccount("home");
             ASSERT_EQ(::symlink("home/bin", QFile::encodeName(t.at("bin")).constData()), 0); // root's own link
         }, "home", "belongs"},
        {"the account's folder in a sticky folder",
         [](FileToRunTest& t) {
             // shared is sticky and world-writable like /tmp and is not refused; the account's
             // shared/bin inside it is what is refused.
             t.folder("shared", 01777); t.folder("shared/bin"); t.program("shared/bin/prog");
             t.giveToAccount("shared/bin");
             ASSERT_EQ(::symlink("shared/bin", QFile::encodeName(t.at("bin")).constData()), 0);
         }, "shared/bin", "belongs"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row builds in a fresh folder: swapping it into top makes at() and the builders use
        // it, and swapping back after the row leaves it in fresh, which removes it at the end of
        // the iteration.
        QTemporaryDir fresh;
        ASSERT_TRUE(fresh.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(fresh.path()).constData(), 0755), 0);
        std::swap(top, fresh);
        row.build(*this);
        QString why;
        const files::FileHandle held = OpenFileToRun(at(QStringLiteral("bin/prog")), &why);
        if (row.refusedAt.isEmpty()) {
            EXPECT_TRUE(held) << why.toStdString();
        } else {
            EXPECT_FALSE(held);
            // The reason must start with the refused entry's canonical path and ": ", e.g.
            // "<top>/shared/bin: " for the last row, with links in top's path resolved.
            const QString named = QDir(at(row.refusedAt)).canonicalPath() + QStringLiteral(": ");
            EXPECT_TRUE(why.startsWith(named)) << why.toStdString() << "\nshould name " << named.toStdString();
            EXPECT_TRUE(why.contains(QLatin1String(row.because) == QLatin1String("belongs") ? belongs : othersWrite))
                << why.toStdString();
        }
        std::swap(top, fresh);
    }
}

// The account's link at the program's name is not followed, even to root's own program.
TEST_F(FileToRunTest, TheAccountsLinkToRootsProgramIsNotFollowed)
{
    folder(QStringLiteral("bin"), 01777);
    folder(QStringLiteral("sbin"));
    program(QStringLiteral("sbin/prog"));
    // bin is sticky and world-writable, so the account's link there is the only thing to refuse;
    // its target is root's own program.
    accountsLink(at(QStringLiteral("sbin/prog")), QStringLiteral("bin/prog"));
    QString why;
    EXPECT_FALSE(OpenFileToRun(at(QStringLiteral("bin/prog")), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("link of another account"))) << why.toStdString();
}

// What is started through the handle is what was checked, whatever takes the name after.
TEST_F(FileToRunTest, TheHandleHoldsTheFileThatWasChecked)
{
    folder(QStringLiteral("bin"));
    program(QStringLiteral("bin/prog"));
    const files::FileHandle held = OpenFileToRun(at(QStringLiteral("bin/prog")), nullptr);
    ASSERT_TRUE(held);
    // After the check the name is replaced by a new file; HeldName reaches the held file, whose
    // contents are still the original script.
    ASSERT_TRUE(QFile::remove(at(QStringLiteral("bin/prog"))));
    QFile other(at(QStringLiteral("bin/prog")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("other");
    other.close();
    QFile through(files::HeldName(held.get()));
    ASSERT_TRUE(through.open(QIODevice::ReadOnly));
    EXPECT_EQ(through.readAll(), QByteArray("#!/bin/sh\nexit 0\n"));
}

// Another account's run keeps its own programs: the rule is root's alone.
TEST_F(FileToRunTest, AnotherAccountsRunOpensItsOwnProgram)
{
    folder(QStringLiteral("bin"));
    program(QStringLiteral("bin/prog"));
    // Both the folder and the program are the account's, which the root rule refuses; running as
    // that account, the open succeeds.
    giveToAccount(QStringLiteral("bin"));
    giveToAccount(QStringLiteral("bin/prog"));
    ActingAs acting(account);
    ASSERT_TRUE(acting.ok());
    QString why;
    EXPECT_TRUE(OpenFileToRun(at(QStringLiteral("bin/prog")), &why)) << why.toStdString();
}

} // namespace
} // namespace tarn::paths
