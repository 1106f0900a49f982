// The machine root is opened once per process and held: a root exchanged for another
// folder or a link afterwards changes nothing for the process, and a link at the root's
// name that another account put there is refused up front. Files at native paths below
// the root are reached from that handle.
#include "platform/paths/machine_root_access.h"
#include "platform/paths/native_files.h"
#include "platform/paths/paths.h"
#include "tests/platform/paths/machine_root_fixture.h"
#include "tests/support/local_user.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the second account would make (the test's folders are root's alone to enter):
// made by root, then given to that account.
void makeLinkOf(const tarn::testing::LocalUser& owner, const QString& target, const QString& link)
{
    ASSERT_TRUE(QFile::link(target, link)) << link.toStdString();
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), owner.uid(), owner.gid()), 0);
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class MachineRootAccess : public MachineRootFixture {};

TEST_F(MachineRootAccess, ARootExchangedAfterTheFirstOpenIsNotFollowed)
{
    const QString file = root + QStringLiteral("/drive_c/ProgramData/note.txt");
    QString why;
    ASSERT_TRUE(tarn::paths::WriteWholeFileAt(file, "first", &why, tarn::files::FileAccess::Usual,
                                              tarn::files::MissingFolders::Make))
        << why.toStdString();

    // The folder above the root exchanges the root for another folder holding the same
    // names, then for a link to it: the process keeps the root it opened.
    const QString moved = root + QStringLiteral(".held");
    const QString other = root + QStringLiteral(".other");
    ASSERT_TRUE(QDir().rename(root, moved));
    ASSERT_TRUE(QDir().mkpath(other + QStringLiteral("/drive_c/ProgramData")));
    ASSERT_TRUE(QFile::link(other, root));
    ASSERT_TRUE(tarn::paths::WriteWholeFileAt(file, "second", &why)) << why.toStdString();
    ASSERT_TRUE(tarn::paths::RemoveFileAt(root + QStringLiteral("/drive_c/ProgramData/gone.txt"), &why));
    EXPECT_EQ(contentsOf(moved + QStringLiteral("/drive_c/ProgramData/note.txt")), "second");
    EXPECT_FALSE(QFileInfo::exists(other + QStringLiteral("/drive_c/ProgramData/note.txt")));
    EXPECT_TRUE(tarn::paths::OpenMachineRoot()) << "the held root stays open";
}

TEST_F(MachineRootAccess, ARootRemovedAndMadeAgainIsOpenedAnew)
{
    // Tests, and administrators, start a fresh root at the same name.
    QString why;
    ASSERT_TRUE(tarn::paths::WriteWholeFileAt(root + QStringLiteral("/a.txt"), "old", &why)) << why.toStdString();
    ASSERT_TRUE(QDir(root).removeRecursively());
    ASSERT_TRUE(tarn::paths::WriteWholeFileAt(root + QStringLiteral("/a.txt"), "new", &why)) << why.toStdString();
    EXPECT_EQ(contentsOf(root + QStringLiteral("/a.txt")), "new");
}

// The root's name as a link: followed when the running account made it, refused when
// another account did, with the reason, and nothing is made where that link leads.
TEST_F(MachineRootAccess, ALinkAtTheRootsNameIsFollowedOnlyWhenTheRunningAccountMadeIt)
{
    QTemporaryDir target;
    ASSERT_TRUE(QDir(root).removeRecursively());
    ASSERT_TRUE(QFile::link(target.path(), root));
    QString why;
    ASSERT_TRUE(tarn::paths::WriteWholeFileAt(root + QStringLiteral("/mine.txt"), "mine", &why)) << why.toStdString();
    EXPECT_EQ(contentsOf(target.filePath(QStringLiteral("mine.txt"))), "mine");

    if (::geteuid() != 0)
        GTEST_SKIP() << "another account's link needs a second account";
    tarn::testing::LocalUser owner(QStringLiteral("m"));
    if (!owner.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    // A fresh name, so that this process has not opened a root there yet.
    const QString parent = QDir(temp.path()).filePath(QStringLiteral("owned"));
    ASSERT_TRUE(QDir().mkpath(parent));
    const QString linked = parent + QStringLiteral("/root");
    QTemporaryDir rootOnly;
    makeLinkOf(owner, rootOnly.filePath(QStringLiteral("new")), linked);
    qputenv("TARN_ROOT", linked.toLocal8Bit());
    EXPECT_FALSE(tarn::paths::OpenMachineRoot(&why));
    EXPECT_TRUE(why.contains(QStringLiteral("the link %1 belongs to the account %2").arg(linked, owner.name())))
        << why.toStdString();
    EXPECT_FALSE(tarn::paths::WriteWholeFileAt(linked + QStringLiteral("/drive_c/x.txt"), "x", &why));
    EXPECT_FALSE(tarn::paths::OpenFolderAt(tarn::paths::specialFolder(tarn::paths::SpecialFolder::Temp),
                                           tarn::files::MissingFolders::Make, &why));
    EXPECT_TRUE(QDir(rootOnly.path()).isEmpty()) << "nothing made where the link leads";
}

// Below the root every routine refuses another account's link on the way and at the
// last name, with its reason, and changes nothing where the link leads; a pipe at a
// file's name is refused as no regular file, without waiting for a writer.
TEST_F(MachineRootAccess, NativeFileRoutinesRefuseAnotherAccountsLinksAndPipes)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another account's link needs a second account";
    tarn::testing::LocalUser owner(QStringLiteral("n"));
    if (!owner.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    QTemporaryDir outside;
    ASSERT_TRUE(QDir().mkpath(outside.filePath(QStringLiteral("tree/sub"))));
    for (const char* name : {"file.txt", "tree/a.txt", "tree/sub/b.txt"}) {
        QFile f(outside.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    const QString data = root + QStringLiteral("/drive_c/data");
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_EQ(::chown(QFile::encodeName(data).constData(), owner.uid(), owner.gid()), 0);
    makeLinkOf(owner, outside.path(), data + QStringLiteral("/folder"));
    makeLinkOf(owner, outside.filePath(QStringLiteral("file.txt")), data + QStringLiteral("/file.txt"));
    makeLinkOf(owner, outside.filePath(QStringLiteral("tree")), data + QStringLiteral("/tree"));
    const QByteArray pipe = QFile::encodeName(data + QStringLiteral("/pipe.txt"));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0666), 0);
    ASSERT_EQ(::lchown(pipe.constData(), owner.uid(), owner.gid()), 0);
    const QString source = root + QStringLiteral("/drive_c/source.txt");
    QString made;
    ASSERT_TRUE(tarn::paths::WriteWholeFileAt(source, "source", &made, tarn::files::FileAccess::Usual,
                                              tarn::files::MissingFolders::Make))
        << made.toStdString();
    const QString kForeign = QStringLiteral("link of another account");
    const struct {
        const char* what;
        std::function<bool(QString*)> step;
        QString reason;
    } cases[] = {
        {"write through a folder link", [&](QString* why) { return tarn::paths::WriteWholeFileAt(data + "/folder/file.txt", "x", why); }, kForeign},
        {"write at a file link", [&](QString* why) { return tarn::paths::WriteWholeFileAt(data + "/file.txt", "x", why); }, kForeign},
        {"read at a file link", [&](QString* why) { return tarn::paths::ReadWholeFileAt(data + "/file.txt", 100, why).has_value(); }, kForeign},
        {"read a pipe", [&](QString* why) { return tarn::paths::ReadWholeFileAt(data + "/pipe.txt", 100, why).has_value(); },
         tarn::files::NotARegularFileText()},
        {"open a pipe", [&](QString* why) { return bool(tarn::paths::OpenRegularFileAt(data + "/pipe.txt", why)); },
         tarn::files::NotARegularFileText()},
        {"copy from a pipe", [&](QString* why) { return tarn::paths::CopyFileAt(data + "/pipe.txt", data + "/copy.txt", why); },
         tarn::files::NotARegularFileText()},
        {"copy onto a file link", [&](QString* why) { return tarn::paths::CopyFileAt(source, data + "/file.txt", why); }, kForeign},
        {"remove a file link", [&](QString* why) { return tarn::paths::RemoveFileAt(data + "/file.txt", why); }, kForeign},
        {"remove a tree link", [&](QString* why) { return tarn::paths::RemoveTreeAt(data + "/tree", why); }, kForeign},
        {"remove a tree through a link", [&](QString* why) { return tarn::paths::RemoveTreeAt(data + "/folder/tree", why); }, kForeign},
        {"make a folder through a link", [&](QString* why) { return bool(tarn::paths::OpenFolderAt(data + "/folder/new", tarn::files::MissingFolders::Make, why)); }, kForeign},
        {"rename a link", [&](QString* why) { return tarn::paths::RenameInFolderAt(data + "/tree", "moved", why); }, kForeign},
    };
    for (const auto& c : cases) {
        QString why;
        EXPECT_FALSE(c.step(&why)) << c.what;
        EXPECT_TRUE(why.contains(c.reason)) << c.what << ": " << why.toStdString();
    }
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("file.txt"), QStringLiteral("tree")}));
    for (const char* name : {"file.txt", "tree/a.txt", "tree/sub/b.txt"})
        EXPECT_EQ(contentsOf(outside.filePath(QString::fromLatin1(name))), "kept") << name;
    EXPECT_TRUE(QFileInfo(data + QStringLiteral("/tree")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/copy.txt")));
}

} // namespace
