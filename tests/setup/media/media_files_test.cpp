// The media workers' file helpers: paths kept inside their folder, whole-file copies,
// tree moves that never follow links.
#include "setup/media/media_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tarn::setup;

namespace {

void Put(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray Get(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(MediaFiles, ResolveInsideMatchesCaseAndRefusesWaysOut)
{
    QTemporaryDir dir;
    Put(dir.path() + "/Sub/File.txt", "x");
    const struct {
        const char* relative;
        QString expected;
    } cases[] = {
        {"sub\\FILE.TXT", dir.path() + "/Sub/File.txt"},
        {"Sub\\new\\name.txt", dir.path() + "/Sub/new/name.txt"},
        {"..\\outside.txt", {}},
        {"Sub\\..\\..\\outside.txt", {}},
        {"\\rooted.txt", {}},
        {"C:\\drive.txt", {}},
        {"a/b.txt", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveInside(dir.path(), c.relative), c.expected) << c.relative;
}

TEST(MediaFiles, CopyKeepsAnExistingTargetUnlessToldAndNeverReadsThroughALink)
{
    QTemporaryDir dir;
    Put(dir.path() + "/source", "new");
    Put(dir.path() + "/target", "old");
    EXPECT_FALSE(CopyFileWhole(dir.path() + "/source", dir.path() + "/target", false));
    EXPECT_EQ(Get(dir.path() + "/target"), "old");
    EXPECT_TRUE(CopyFileWhole(dir.path() + "/source", dir.path() + "/target", true));
    EXPECT_EQ(Get(dir.path() + "/target"), "new");

    ASSERT_TRUE(QFile::link(dir.path() + "/source", dir.path() + "/link"));
    EXPECT_FALSE(CopyFileWhole(dir.path() + "/link", dir.path() + "/copy", true));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/copy"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(".").size(), 0)
        << "no temporary file is left behind";
}

TEST(MediaFiles, MovedTreesKeepTheirFoldersAndLeaveLinksBehind)
{
    QTemporaryDir dir;
    Put(dir.path() + "/from/a/b/deep.txt", "deep");
    Put(dir.path() + "/from/top.txt", "top");
    Put(dir.path() + "/secret", "secret");
    ASSERT_TRUE(QFile::link(dir.path() + "/secret", dir.path() + "/from/link"));
    ASSERT_TRUE(CopyFolderTree(dir.path() + "/from", dir.path() + "/to", true));
    EXPECT_EQ(Get(dir.path() + "/to/a/b/deep.txt"), "deep");
    EXPECT_EQ(Get(dir.path() + "/to/top.txt"), "top");
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/to/link"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/from"));
    EXPECT_EQ(Get(dir.path() + "/secret"), "secret");
}

TEST(MediaFiles, PrivateFoldersAreTheOwnersAlone)
{
    QTemporaryDir dir;
    const QString folder = MakePrivateFolder(dir.path(), "vaqmedia-");
    ASSERT_FALSE(folder.isEmpty());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_NE(MakePrivateFolder(dir.path(), "vaqmedia-"), folder);
}

} // namespace
