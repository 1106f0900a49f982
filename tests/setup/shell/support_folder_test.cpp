// The support folder under a hostile temporary folder, with two real local users: the
// one who runs the setup and another who owns (or may write to) its temporary folder.
// The users are made by the test when it runs as root; elsewhere it is skipped.
#include "setup/shell/support_folder.h"
#include "tests/setup/shell/setup_fixture.h"
#include "tests/support/local_user.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;
using tarn::testing::ActingAs;
using tarn::testing::LocalUser;

namespace {

// Creating users and calling chown need root, so anything else skips. The victim owns the support
// folders, and other owns or may write to the temporary folders under test.
class SupportFolderUsers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "making the two local users needs root";
        ASSERT_TRUE(dir.isValid());
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        victim = std::make_unique<LocalUser>(QStringLiteral("v"));
        other = std::make_unique<LocalUser>(QStringLiteral("o"));
        if (!victim->exists() || !other->exists())
            GTEST_SKIP() << "useradd could not make the test users";
    }

    // A folder owned by the user with the mode given.
    QString folderOf(const LocalUser& user, const QString& name, mode_t mode)
    {
        // The folder is made as root and then handed over with chown and chmod, so the umask has
        // no say in the final owner or mode.
        const QString path = dir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(path));
        const QByteArray encoded = QFile::encodeName(path);
        EXPECT_EQ(::chown(encoded.constData(), user.uid(), user.gid()), 0);
        EXPECT_EQ(::chmod(encoded.constData(), mode), 0);
        return path;
    }

    QTemporaryDir dir;
    std::unique_ptr<LocalUser> victim;
    std::unique_ptr<LocalUser> other;
};

TEST_F(SupportFolderUsers, OnlyAFolderTheUserAloneMayChangeHoldsSupportFolders)
{
    enum class Owner { Victim, Other, Root };
    // The table shows the rule. A folder is private when the running user owns it and neither
    // group nor others may write to it, or when the sticky bit is set and the owner is that user
    // or root. A sticky folder owned by another user is not private.
    const struct {
        const char* name;
        Owner owner;
        mode_t mode;
        bool isPrivate;
    } cases[] = {
        { "own", Owner::Victim, 0700, true },
        { "own-readable", Owner::Victim, 0755, true },
        { "own-group-writable", Owner::Victim, 0770, false },
        { "own-world-writable", Owner::Victim, 0777, false },
        { "others", Owner::Other, 0755, false },
        { "others-world-writable", Owner::Other, 0777, false },
        { "sticky-like-tmp", Owner::Root, 01777, true },
        { "own-sticky", Owner::Victim, 01777, true },
        // Its owner may rename anything in it, the support folder included.
        { "others-sticky", Owner::Other, 01777, false },
    };
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        // A Root case is first made for the victim and then given to root with chown.
        const QString folder = c.owner == Owner::Root ? folderOf(*victim, name, c.mode)
                                                      : folderOf(c.owner == Owner::Victim ? *victim : *other, name, c.mode);
        if (c.owner == Owner::Root) {
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, 0), 0);
        }
        // Privacy is judged for the running user, so both checks run as the victim within each
        // iteration.
        ActingAs acting(*victim);
        ASSERT_TRUE(acting.ok());
        EXPECT_EQ(IsPrivateTemporaryFolder(folder), c.isPrivate) << c.name;
        SupportFolder support;
        QString error;
        // create must succeed exactly where the folder counts as private, and fail for the rest.
        EXPECT_EQ(support.create(folder, &error), c.isPrivate) << c.name << ": " << error.toStdString();
    }

    // A link to a private folder is no private folder: whoever made the link can turn it.
    const QString own = dir.filePath("own");
    ASSERT_TRUE(QFile::link(own, dir.filePath("link-to-own")));
    ActingAs acting(*victim);
    EXPECT_FALSE(IsPrivateTemporaryFolder(dir.filePath("link-to-own")));
}

TEST_F(SupportFolderUsers, TheFallbackIsTheUsersOwnRuntimeFolder)
{
    // With XDG_RUNTIME_DIR set to a 0700 folder the victim owns, the fallback becomes
    // <runtime>/vaqstub, created as the victim.
    const QString runtime = folderOf(*victim, QStringLiteral("runtime"), 0700);
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    QString fallback;
    {
        ActingAs acting(*victim);
        ASSERT_TRUE(acting.ok());
        fallback = PrivateFallbackFolder();
    }
    // Restored before the checks, so the later part starts from the caller's setting.
    qputenv("XDG_RUNTIME_DIR", previous);
    EXPECT_EQ(fallback, runtime + QStringLiteral("/vaqstub"));
    EXPECT_EQ(QFileInfo(fallback).ownerId(), victim->uid());

    // A runtime folder that is someone else's is passed over.
    const QString foreign = folderOf(*other, QStringLiteral("foreign-runtime"), 0777);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(foreign));
    qputenv("XDG_DATA_HOME", QFile::encodeName(folderOf(*victim, QStringLiteral("data"), 0700)));
    {
        ActingAs acting(*victim);
        fallback = PrivateFallbackFolder();
    }
    qputenv("XDG_RUNTIME_DIR", previous);
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(fallback, dir.filePath("data/vaqstub-temp"));
}

// The victim makes and fills a support folder. As root, the test then moves it away, puts a link
// to the documents folder at its path, and adds a link inside it. removeAll must delete nothing
// through either link and must still empty the moved folder.
TEST_F(SupportFolderUsers, ASupportFolderSwappedForALinkCannotTurnTheCleanUpOnTheUsersFiles)
{
    const QString base = folderOf(*victim, QStringLiteral("temp"), 0700);
    const QString precious = folderOf(*victim, QStringLiteral("documents"), 0700);
    const QString setupFolder = folderOf(*victim, QStringLiteral("setup"), 0700);
    WriteAll(precious + "/thesis.txt", "years of work");
    WriteAll(setupFolder + "/setup.msi", "installer database");
    ::chown(QFile::encodeName(precious + "/thesis.txt").constData(), victim->uid(), victim->gid());
    ::chown(QFile::encodeName(setupFolder + "/setup.msi").constData(), victim->uid(), victim->gid());

    SupportFolder support;
    QString moved;
    {
        ActingAs acting(*victim);
        ASSERT_TRUE(acting.ok());
        QString error;
        ASSERT_TRUE(support.create(base, &error)) << error.toStdString();
        ASSERT_TRUE(support.copyIn(setupFolder + "/setup.msi", "setup.msi", &error)) << error.toStdString();
        // Everything written through handlePath() ends up in the folder that is later moved, since
        // the final check expects that folder to be empty.
        WriteAll(support.handlePath() + "dialog.dfm", "a dialog");
        ASSERT_TRUE(QDir().mkpath(support.handlePath() + "sub/deeper"));
        WriteAll(support.handlePath() + "sub/deeper/file", "x");
        EXPECT_EQ(ReadAll(support.path() + "setup.msi"), "installer database");
    }
    // Between two steps the support folder's path is made to lead to the user's files
    // (here the test does what another user could do in a folder open to them).
    const QString path = support.path().chopped(1);
    moved = dir.filePath("moved-away");
    ASSERT_TRUE(QDir().rename(path, moved));
    ASSERT_TRUE(QFile::link(precious, path));
    // A link inside the folder is removed, never followed.
    ASSERT_TRUE(QFile::link(precious, moved + "/link-inside"));
    {
        ActingAs acting(*victim);
        // The clean-up runs as the victim, after the swap.
        support.removeAll();
    }
    EXPECT_EQ(ReadAll(precious + "/thesis.txt"), "years of work");
    EXPECT_TRUE(QFileInfo(path).isSymLink()) << "what was put in its place stays";
    EXPECT_TRUE(QDir(moved).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
        << "the folder that was made is emptied wherever it went";
}

// The temporary folder is owned by other and open to all. The run must put nothing there, log a
// PrivateTemp note naming the runtime fallback, and leave that fallback empty at the end.
TEST_F(SupportFolderUsers, ASetupUnderATemporaryFolderOfAnotherUserWorksInAPrivateOneAndSaysSo)
{
    SetupFolder f;
    f.build(QStringLiteral("product-code: {6A1F0C2E-1111-4222-8333-944455556666}\n"
                           "revision-code: {0B0B0B0B-1111-4222-8333-944455556666}\n"
                           "title: Tarn Suite\n"));
    // The machine's temporary folder belongs to the other user, who lets anyone write.
    const QString temp = f.temporaryFolder();
    ASSERT_TRUE(QDir().mkpath(temp));
    ASSERT_EQ(::chown(QFile::encodeName(temp).constData(), other->uid(), other->gid()), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(temp).constData(), 0777), 0);
    // The runtime folder stays owned by root, which is the user running the setup here, so with
    // mode 0700 it counts as that user's own.
    const QString runtime = dir.filePath("runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    const QString log = f.path("trace.log");
    // The trace log named by /l= is where the PrivateTemp note is looked for.
    const int code = f.run({ "/qn", "/l=" + log });
    qputenv("XDG_RUNTIME_DIR", previous);

    EXPECT_EQ(code, 0) << f.output().toStdString();
    EXPECT_TRUE(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty()) << "nothing went there";
    const QStringList lines = ReadCrLfLines(log);
    const QString note = QStringLiteral("      <PrivateTemp>The temporary folder ") + temp
        + QStringLiteral(" is not private to this user; the setup works in ") + runtime + QStringLiteral("/vaqstub</PrivateTemp>");
    EXPECT_TRUE(lines.contains(note)) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(QDir(runtime + "/vaqstub").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        << "the support folder went at the end";
}

} // namespace
