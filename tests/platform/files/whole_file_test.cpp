// Files on a full disk and files that are no files of their kind: every writer of user
// data keeps the old file when the disk is full, and every reader refuses a device, a
// pipe and a file far larger than its format, before reading a byte of it.
#include "platform/files/whole_file.h"
#include "configurator/link/connection/password_file.h"
#include "configurator/link/files/settings_file_format.h"
#include "configurator/link/files/upgrade_backup_file.h"
#include "configurator/screens/pid/pid_list_file.h"
#include "configurator/screens/printout/text_save.h"
#include "loader/srecord_check.h"
#include "loader/upgrade_file.h"
#include "tests/support/small_filesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sys/stat.h>

namespace {

// The placeholder text for a file that cannot be opened keeps a missing file from matching any
// expected contents.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A failed ASSERT here ends only this helper, not the calling test, which then goes on with the
// file unwritten.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// This is the system's own message for ENOSPC, decoded as local text; every writer that reports a
// reason must report exactly this.
const QString kNoSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));

TEST(WholeFile, EveryWriterOnAFullDiskFailsAndKeepsTheOldFile)
{
    SmallFileSystem disk(256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();

    struct Writer {
        const char* name;
        std::function<bool(const QString& path, QString* error)> write;
    };
    const Writer writers[] = {
        {"settings file", [](const QString& path, QString* error) {
             return tarn::files::WriteWholeFile(path, QByteArray(3000, 's'), error);
         }},
        {"upgrade backup", [](const QString& path, QString* error) {
             return tarn::link::WriteUpgradeBackup(path, tarn::link::UpgradeBackup(), error);
         }},
        {"password file", [](const QString& path, QString* error) {
             return tarn::link::WritePasswordFile(path, QStringLiteral("NEWPASS"), error);
         }},
        {"PID list", [](const QString& path, QString*) {
             // The PID list writer takes no error text, so this lambda drops it; its error stays
             // empty and its reason check below is skipped.
             return tarn::screens::pid::WritePidListFile(path, {QStringLiteral("  1.  record")});
         }},
        {"text save", [](const QString& path, QString* error) {
             return tarn::screens::printout::WriteTextSave(path, {QStringLiteral("a line")}, error);
         }},
    };
    // The old files are there before the disk fills up.
    for (const Writer& w : writers)
        writeFile(disk.filePath(QString::fromLatin1(w.name)), QByteArray("old ") + w.name + "\r\n");
    // The disk is filled only after the old files are written, so every write below finds no room,
    // while the old contents are on disk to compare against.
    ASSERT_TRUE(disk.fill());
    // The listing is taken once the disk is full and includes hidden names, so a temporary file
    // left by any writer shows as an extra entry.
    const QStringList before = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);

    for (const Writer& w : writers) {
        const QString path = disk.filePath(QString::fromLatin1(w.name));
        QString error;
        EXPECT_FALSE(w.write(path, &error)) << w.name << " reported a save that did not happen";
        EXPECT_EQ(contentsOf(path), QByteArray("old ") + w.name + "\r\n") << w.name;
        // Only writers that give a reason have it compared.
        if (!error.isEmpty()) {
            EXPECT_EQ(error, kNoSpace) << w.name;
        }
    }
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), before) << "no temporary file stays";
}

TEST(WholeFile, ASaveThatFitsOnlyInPartSaysTheDiskIsFull)
{
    SmallFileSystem disk(256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString path = disk.filePath("settings");
    writeFile(path, "old\r\n");
    ASSERT_TRUE(disk.fill());
    // A few blocks free again: the first part of the new content fits, the rest not.
    const QString filler = disk.filePath("filler");
    // Shrinking the filler frees about 16 KiB while the new content is 128 KiB. The first part can
    // be written and the rest cannot, so the writer must catch the short write and still report
    // ENOSPC.
    ASSERT_TRUE(QFile::resize(filler, QFileInfo(filler).size() - 16 * 1024));
    ASSERT_GT(disk.freeBytes(), 0);

    QString error;
    EXPECT_FALSE(tarn::files::WriteWholeFile(path, QByteArray(128 * 1024, 's'), &error));
    EXPECT_EQ(error, kNoSpace);
    // The old five bytes must survive the failed partial save.
    EXPECT_EQ(contentsOf(path), "old\r\n");
}

TEST(WholeFile, ReadsAFileUpToItsLimitExactly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("exact"));
    writeFile(path, QByteArray(100, 'x'));
    // The limit is inclusive. 100 bytes read at a limit of 100 and fail at 99 with the too-large
    // text for 99, and an empty file reads at a limit of 0 as an empty array.
    EXPECT_EQ(tarn::files::ReadWholeFile(path, 100), QByteArray(100, 'x'));
    QString error;
    EXPECT_FALSE(tarn::files::ReadWholeFile(path, 99, &error));
    EXPECT_EQ(error, tarn::files::FileTooLargeText(99));
    writeFile(path, QByteArray());
    EXPECT_EQ(tarn::files::ReadWholeFile(path, 0), QByteArray());
}

TEST(WholeFile, EveryReaderRefusesDevicesPipesAndHugeFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    // This is a named pipe with no writer. Opening it read-only in the usual blocking way would
    // wait for a writer, and every reader must refuse it as not a regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    // Each reader says whether it refused the file; where it gives a reason, that too.
    struct Reader {
        const char* name;
        // This is the largest size the format accepts; the huge file below is one byte over it.
        qint64 limit;
        std::function<bool(const QString& path, QString* reason)> refuses;
    };
    const Reader readers[] = {
        {"settings file", tarn::link::SettingsFileSizeLimit, [](const QString& path, QString* reason) {
             return !tarn::files::ReadWholeFile(path, tarn::link::SettingsFileSizeLimit, reason);
         }},
        {"upgrade backup", tarn::link::UpgradeBackupSizeLimit, [](const QString& path, QString* reason) {
             return !tarn::link::LoadUpgradeBackup(path, reason);
         }},
        {"password file", tarn::link::PasswordFileSizeLimit, [](const QString& path, QString* reason) {
             // The password reader returns a status and a text instead of a bool. Only Unusable
             // counts as refused, and its text is copied out for comparison.
             const tarn::link::PasswordFileRead read = tarn::link::ReadPasswordFile(path);
             *reason = read.error;
             return read.status == tarn::link::PasswordFileRead::Status::Unusable;
         }},
        {"PID list", tarn::screens::pid::PidListSizeLimit, [](const QString& path, QString*) {
             // Devices and pipes do not even count as an existing list.
             return tarn::screens::pid::ReadPidListFile(path, u'.').status
                 != tarn::screens::pid::PidListRead::Status::Read;
         }},
        {"S-record file", tarn::loader::kSRecordFileSizeLimit, [](const QString& path, QString* reason) {
             // This keeps everything after the first ": " of the error, so the rest can equal the
             // shared texts.
             const tarn::loader::SRecordImage image = tarn::loader::readSRecordFile(path);
             *reason = image.error.section(QStringLiteral(": "), 1);
             return !image.ok;
         }},
        {"upgrade file", tarn::loader::kUpgradeFileSizeLimit, [](const QString& path, QString*) {
             // This reader gives no reason text; only its valid flag is checked.
             return !tarn::loader::readUpgradeFile(path, tarn::loader::ScramblerKeys()).valid;
         }},
    };
    for (const Reader& r : readers) {
        // Sparse: as large as the format allows and one byte more, taking no room.
        const QString huge = dir.filePath(QStringLiteral("huge ") + QString::fromLatin1(r.name));
        {
            QFile file(huge);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Resizing an empty file makes it sparse: it reports limit + 1 bytes but takes no disk
            // room, whatever the limit.
            ASSERT_TRUE(file.resize(r.limit + 1));
        }
        const struct {
            QString path;
            QString reason;
        } cases[] = {
            {QStringLiteral("/dev/zero"), tarn::files::NotARegularFileText()},
            {pipe, tarn::files::NotARegularFileText()},
            {huge, tarn::files::FileTooLargeText(r.limit)},
        };
        for (const auto& c : cases) {
            QString reason;
            EXPECT_TRUE(r.refuses(c.path, &reason)) << r.name << ": " << c.path.toStdString();
            // Readers that give no reason leave it empty and skip this comparison.
            if (!reason.isEmpty()) {
                EXPECT_EQ(reason, c.reason) << r.name << ": " << c.path.toStdString();
            }
        }
    }
}

TEST(WholeFile, TheWriterReplacesOnlyRegularFilesAndWritesThroughALinkToOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString target = dir.filePath(QStringLiteral("target"));
    writeFile(target, "old");
    ASSERT_TRUE(QFile::link(target, dir.filePath(QStringLiteral("to-target"))));
    ASSERT_TRUE(QFile::link(pipe, dir.filePath(QStringLiteral("to-pipe"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), dir.filePath(QStringLiteral("to-device"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nothing")), dir.filePath(QStringLiteral("to-nothing"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));

    // A missing name, a regular file and a link to one may be written. A pipe, and links to a
    // pipe, a device or nothing, and a folder are refused with the not-a-regular-file text.
    const struct {
        const char* name;
        bool written;
    } cases[] = {
        {"new", true},        {"target", true},      {"to-target", true}, {"pipe", false},
        {"to-pipe", false},   {"to-device", false},  {"to-nothing", false}, {"folder", false},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QString error;
        EXPECT_EQ(tarn::files::WriteWholeFile(path, "new", &error), c.written) << c.name;
        if (!c.written) {
            EXPECT_EQ(error, tarn::files::NotARegularFileText()) << c.name;
        }
    }
    // target was written twice, directly and through to-target, and both writes leave "new".
    EXPECT_EQ(contentsOf(target), "new");
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("to-target"))).isSymLink()) << "the link stays a link";
    // The dangling to-nothing link was refused, so nothing was created at its target.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nothing")))) << "no file made behind a dangling link";
    struct stat status {};
    // lstat looks at the pipe itself, which must still be a FIFO.
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the pipe is not replaced";
}

TEST(WholeFile, ASecretFileIsTheOwnersAloneFromItsFirstByte)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fresh = dir.filePath(QStringLiteral("fresh"));
    const QString widened = dir.filePath(QStringLiteral("widened"));
    writeFile(widened, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(widened).constData(), 0644), 0);
    for (const QString& path : {fresh, widened}) {
        // OwnerOnly gives mode 0600 both to a new file and to one that was 0644 before; a null
        // error pointer is accepted.
        ASSERT_TRUE(tarn::files::WriteWholeFile(path, "secret", nullptr, tarn::files::FileAccess::OwnerOnly));
        EXPECT_EQ(contentsOf(path), "secret");
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u) << path.toStdString();
    }
    // A refused secret leaves no empty file behind.
    const QString inFolderGone = dir.filePath(QStringLiteral("gone/file"));
    // The folder gone does not exist, so the write fails, and no file may be left at that path.
    EXPECT_FALSE(tarn::files::WriteWholeFile(inFolderGone, "secret", nullptr, tarn::files::FileAccess::OwnerOnly));
    EXPECT_FALSE(QFileInfo::exists(inFolderGone));
}

} // namespace
