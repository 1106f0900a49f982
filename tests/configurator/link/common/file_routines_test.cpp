/*
 * Checks two file helpers against a real temporary folder. FileExists matches a plain name or a
 * wildcard pattern, and counts only ordinary, visible files. CreateFolderPath builds each missing
 * folder level. When a level cannot be made it reports failure and leaves in place the levels it
 * already made.
 */
#include "configurator/link/common/file_routines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarn::link;

namespace {

// Creates an empty file at the path. If the file cannot be opened for writing, it records a fatal
// failure.
void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(FileExists, CountsOrdinaryFilesOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    touch(dir.filePath("settings.tarn"));
    touch(dir.filePath(".hidden"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));

    EXPECT_TRUE(FileExists(dir.filePath("settings.tarn")));
    // A wildcard counts as found when at least one ordinary file matches it.
    EXPECT_TRUE(FileExists(dir.filePath("*.tarn")));
    EXPECT_FALSE(FileExists(dir.filePath("*.dat")));
    EXPECT_FALSE(FileExists(dir.filePath("missing.tarn")));
    EXPECT_FALSE(FileExists(dir.filePath("folder")));
    // The file exists on disk, but a name that starts with a dot is not counted.
    EXPECT_FALSE(FileExists(dir.filePath(".hidden")));
    EXPECT_FALSE(FileExists(dir.filePath("nowhere/settings.tarn")));
    EXPECT_FALSE(FileExists(QString()));
}

TEST(CreateFolderPath, MakesEachMissingLevel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString deep = dir.filePath("Tallis/TarnQ750/data");
    EXPECT_TRUE(CreateFolderPath(deep));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    // Everything present already, and a trailing separator, do no harm.
    EXPECT_TRUE(CreateFolderPath(deep + "/"));
    EXPECT_TRUE(QFileInfo(deep).isDir());
}

TEST(CreateFolderPath, StopsAtAFileInTheWayAndKeepsWhatItMade)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("made"));
    touch(dir.filePath("made/blocker"));
    // A plain file sitting where a folder level should go makes the whole path fail.
    EXPECT_FALSE(CreateFolderPath(dir.filePath("made/blocker/below")));
    // A name no file system takes fails after the first level was made; that level stays.
    EXPECT_FALSE(CreateFolderPath(dir.filePath("fresh/" + QString(300, u'n'))));
    EXPECT_TRUE(QFileInfo(dir.filePath("fresh")).isDir());
}

} // namespace
