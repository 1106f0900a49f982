// Extraction onto a full disk: an entry that cannot be written whole fails with "cannot
// write", leaves no half file and keeps the old file it was to replace. An entry that
// announces more than the disk can take is refused before a byte of it is written.
#include "platform/archive/archive_library.h"
#include "platform/archive/archive_wrapper.h"
#include "tests/platform/archive/archive_fixtures.h"
#include "tests/support/small_filesystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarn::archive::testing {
namespace {

// The library's error code, or 0 when the extraction succeeded.
int32_t extractInto(const QString& archive, const QString& target, VaqProgressCallback progress = nullptr)
{
    if (ExtractArchive(QFile::encodeName(archive).constData(), 1, QFile::encodeName(target).constData(), nullptr, 0,
            nullptr, nullptr, progress, nullptr, nullptr))
        return 0;
    return GetLastArchiveError(0);
}

// The disk the progress callback fills once the first mebibyte of an entry is out.
SmallFileSystem* diskToFill = nullptr;

int32_t fillDiskMidway(const char*, int64_t bytesDone, int64_t)
{
    if (diskToFill && bytesDone > 0) {
        EXPECT_TRUE(diskToFill->fill(QStringLiteral("other program")));
        diskToFill = nullptr;
    }
    return 1;
}

class ExtractionOnAFullDisk : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(archives.isValid()); }

    // The target folder's files, the old one among them, and nothing else.
    void expectOnlyTheOldFile(const SmallFileSystem& disk, const QStringList& others = {})
    {
        EXPECT_EQ(readWholeFile(disk.filePath("payload.bin")), QByteArray("the old file\n"));
        QStringList expected = others + QStringList {"payload.bin"};
        expected.sort();
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), expected) << "no half file stays";
    }

    QTemporaryDir archives;
};

TEST_F(ExtractionOnAFullDisk, AWriteThatFailsFailsTheEntryAndKeepsTheOldFile)
{
    SmallFileSystem disk(4 * 1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    writeWholeFile(disk.filePath("payload.bin"), "the old file\n");
    const QString archive = archives.filePath("payload.zip");
    writeArchive(archive, FixtureFormat::Zip, { file("payload.bin", QByteArray(3 * 1024 * 1024, 'p')) });

    // The entry fits when it begins; another program takes the rest of the disk while
    // it is being written.
    diskToFill = &disk;
    EXPECT_EQ(extractInto(archive, disk.path(), fillDiskMidway), VAQ_ERROR_CANNOT_WRITE);
    diskToFill = nullptr;
    expectOnlyTheOldFile(disk, { "other program" });
}

TEST_F(ExtractionOnAFullDisk, AnEntryLargerThanTheFreeSpaceIsRefusedBeforeItIsWritten)
{
    SmallFileSystem disk(1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    writeWholeFile(disk.filePath("payload.bin"), "the old file\n");
    // Sixteen mebibytes that pack into a few kilobytes: far more than the disk holds.
    const QString archive = archives.filePath("bomb.zip");
    writeArchive(archive, FixtureFormat::Zip, { file("payload.bin", QByteArray(16 * 1024 * 1024, '\0')) });
    const qint64 freeBefore = disk.freeBytes();

    EXPECT_EQ(extractInto(archive, disk.path()), VAQ_ERROR_CANNOT_WRITE);
    expectOnlyTheOldFile(disk);
    EXPECT_EQ(disk.freeBytes(), freeBefore);

    // The wrapper says which entry did not fit, and why.
    QString error;
    QString reason;
    EXPECT_FALSE(ExtractArchiveFiles(archive, {}, disk.path(), true, true, error, nullptr, {}, {}, {}, {}, &reason));
    EXPECT_EQ(error, "#1006");
    EXPECT_EQ(reason, "\"payload.bin\": No space left on device");
}

TEST_F(ExtractionOnAFullDisk, EntriesThatFitOneByOneButNotTogetherStopAtTheFirstThatDoesNot)
{
    SmallFileSystem disk(1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    writeWholeFile(disk.filePath("payload.bin"), "the old file\n");
    const QString archive = archives.filePath("two.zip");
    writeArchive(archive, FixtureFormat::Zip,
        { file("first.bin", QByteArray(700 * 1024, 'a')), file("payload.bin", QByteArray(700 * 1024, 'b')) });

    EXPECT_EQ(extractInto(archive, disk.path()), VAQ_ERROR_CANNOT_WRITE);
    expectOnlyTheOldFile(disk, { "first.bin" });
}

} // namespace
} // namespace tarn::archive::testing
