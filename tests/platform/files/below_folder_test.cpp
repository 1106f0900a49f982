// Paths below a folder that another account may change: every refusal of the walk, the
// folders it makes, and which links it follows (the running account's own) and which
// it never does (another account's), built as link farms in a temporary folder.
#include "platform/files/below_folder.h"
#include "platform/files/existing_below.h"
#include "tests/support/local_user.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::files {
namespace {

using testing::ActingAs;
using testing::LocalUser;

class BelowFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(top.isValid());
        ASSERT_TRUE(QDir().mkpath(rootPath()));
        ASSERT_TRUE(QDir().mkpath(outsidePath()));
        root = FileHandle(::open(QFile::encodeName(rootPath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(root);
    }
    QString rootPath() const { return top.filePath(QStringLiteral("root")); }
    QString outsidePath() const { return top.filePath(QStringLiteral("outside")); }
    void link(const QString& target, const QString& below)
    {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                            QFile::encodeName(rootPath() + u'/' + below).constData()),
                  0);
    }
    // Writes a file through the walk, as every writer under the root does.
    bool writeBelow(const QString& relative, QString* why)
    {
        const std::optional<PlaceBelow> place = ReachBelow(root.get(), relative, MissingFolders::Make, why);
        if (!place)
            return false;
        FileHandle file = OpenInFolder(place->folder.get(), place->name, O_WRONLY | O_CREAT | O_TRUNC, 0644, why);
        return file && ::write(file.get(), "x", 1) == 1;
    }

    QTemporaryDir top;
    FileHandle root;
};

TEST_F(BelowFolderTest, PathsThatAreNoPathBelowTheFolderAreRefusedByName)
{
    const QString refused[] = {QString(), QStringLiteral("/etc/passwd"), QStringLiteral("a/../../outside/f"),
                               QStringLiteral("a//f"), QStringLiteral("./f"), QStringLiteral("a/"),
                               QStringLiteral("a/f") + QChar(0) + QStringLiteral("x")};
    for (const QString& path : refused) {
        QString why;
        EXPECT_FALSE(ReachBelow(root.get(), path, MissingFolders::Make, &why)) << path.toStdString();
        EXPECT_FALSE(why.isEmpty()) << path.toStdString();
    }
    EXPECT_TRUE(QDir(rootPath()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QDir(outsidePath()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(BelowFolderTest, MissingFoldersAreMadeOnRequestAndReported)
{
    QString why;
    EXPECT_FALSE(ReachBelow(root.get(), QStringLiteral("a/b/f.txt"), MissingFolders::Refuse, &why));
    EXPECT_TRUE(why.startsWith(QStringLiteral("a/b/f.txt: a: "))) << why.toStdString();

    QStringList made;
    const std::optional<PlaceBelow> place = ReachBelow(root.get(), QStringLiteral("a/b/f.txt"), MissingFolders::Make, &why, &made);
    ASSERT_TRUE(place) << why.toStdString();
    EXPECT_EQ(place->name, QByteArray("f.txt"));
    EXPECT_EQ(made, (QStringList{QStringLiteral("a"), QStringLiteral("a/b")}));
    made.clear();
    EXPECT_TRUE(OpenFolderBelow(root.get(), QStringLiteral("a/b/c"), MissingFolders::Make, &why, &made));
    EXPECT_EQ(made, QStringList{QStringLiteral("a/b/c")});

    QFile file(rootPath() + QStringLiteral("/a/plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(ReachBelow(root.get(), QStringLiteral("a/plain/f"), MissingFolders::Make, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("plain: it is not a folder"))) << why.toStdString();
}

// The machine root's held handle is handed out as copies, which share one reading
// position: every listing reads the whole folder all the same.
TEST_F(BelowFolderTest, EveryListingOfAHeldFolderSeesAllOfIt)
{
    for (const char* name : {"a", "b"})
        ASSERT_TRUE(QDir().mkpath(rootPath() + u'/' + QLatin1String(name)));
    const FileHandle copy(::fcntl(root.get(), F_DUPFD_CLOEXEC, 0));
    ASSERT_TRUE(copy);
    const auto sorted = [](QList<QByteArray> names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    const QList<QByteArray> all{"a", "b"};
    EXPECT_EQ(sorted(NamesIn(root.get())), all);
    EXPECT_EQ(sorted(NamesIn(copy.get())), all);
    EXPECT_EQ(sorted(NamesIn(root.get())), all);
}

// A program folder moved to another disk in one's own root keeps working, through
// absolute and relative links; a loop of links ends with the system's reason.
TEST_F(BelowFolderTest, TheRunningAccountsOwnLinksAreFollowed)
{
    link(outsidePath(), QStringLiteral("moved"));
    link(QStringLiteral("../outside"), QStringLiteral("up"));
    link(outsidePath() + QStringLiteral("/f.txt"), QStringLiteral("file-link"));
    QString why;
    EXPECT_TRUE(writeBelow(QStringLiteral("moved/sub/a.txt"), &why)) << why.toStdString();
    EXPECT_TRUE(writeBelow(QStringLiteral("up/b.txt"), &why)) << why.toStdString();
    EXPECT_TRUE(writeBelow(QStringLiteral("file-link"), &why)) << why.toStdString();
    EXPECT_TRUE(QFile::exists(outsidePath() + QStringLiteral("/sub/a.txt")));
    EXPECT_TRUE(QFile::exists(outsidePath() + QStringLiteral("/b.txt")));
    EXPECT_TRUE(QFile::exists(outsidePath() + QStringLiteral("/f.txt")));

    link(QStringLiteral("loop2"), QStringLiteral("loop1"));
    link(QStringLiteral("loop1"), QStringLiteral("loop2"));
    EXPECT_FALSE(writeBelow(QStringLiteral("loop1/x"), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("loop1"))) << why.toStdString();
}

// An administrator installs into a folder that a script opened to another account, who
// filled it with links: none of them is followed, at a folder, inside a link's target,
// or at the file.
TEST_F(BelowFolderTest, AnotherAccountsLinksAreNeverFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "links of a second account need root to make the account";
    const LocalUser owner(QStringLiteral("b"));
    if (!owner.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    ASSERT_EQ(::chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
    ASSERT_EQ(::chown(QFile::encodeName(rootPath()).constData(), owner.uid(), owner.gid()), 0);
    link(QStringLiteral("theirs"), QStringLiteral("mine")); // root's link to the owner's
    {
        const ActingAs attacker(owner);
        ASSERT_TRUE(attacker.ok());
        link(outsidePath(), QStringLiteral("folder"));
        link(outsidePath() + QStringLiteral("/victim.txt"), QStringLiteral("file"));
        link(outsidePath(), QStringLiteral("theirs"));
    }
    struct Case {
        const char* path;
        const char* named;
    };
    const Case cases[] = {{"folder/victim.txt", "folder"}, {"folder/new/f", "folder"}, {"file", "file"},
                          {"mine/victim.txt", "theirs"}};
    for (const Case& c : cases) {
        QString why;
        EXPECT_FALSE(writeBelow(QString::fromLatin1(c.path), &why)) << c.path;
        EXPECT_TRUE(why.contains(QStringLiteral("%1: it is a link of another account").arg(QLatin1String(c.named))))
            << c.path << ": " << why.toStdString();
    }
    EXPECT_TRUE(QDir(outsidePath()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

} // namespace
} // namespace tarn::files
