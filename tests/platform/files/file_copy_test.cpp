// The copy that goes to disk piece by piece: every size arrives whole, whatever the
// piece boundaries; a full disk and a stop fail it with their reason.
#include "platform/files/file_copy.h"
#include "tests/support/small_filesystem.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The bytes are the same on every run: a fixed starting state is stepped by a linear congruential
// rule, and each byte is taken from the state's top eight bits. A misplaced or repeated piece then
// shows as a mismatch, where a constant fill would hide it.
QByteArray noise(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 0x2545f491u;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    return bytes;
}

struct Copy {
    bool copied = false;
    int error = 0;
};

// O_EXCL needs a target name not yet used. errno is read right after the copy and before the
// closes, which could change it; a failed open leaves the open's own errno.
Copy copyToDisk(const QString& from, const QString& to, const std::atomic<bool>* stop = nullptr)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(QFile::encodeName(to).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    Copy result;
    result.copied = in >= 0 && out >= 0 && tarn::files::CopyFileContentsToDisk(in, out, stop);
    result.error = result.copied ? 0 : errno;
    ::close(in);
    ::close(out);
    return result;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

TEST(CopyFileContentsToDisk, EverySizeArrivesWhole)
{
    QTemporaryDir dir;
    // 4 << 20 is 4194304. The sizes sit around it: empty, one byte, one short of it, exactly it,
    // and twice it plus 3 (8388611 bytes).
    const qint64 piece = 4 << 20;
    for (const qint64 size : {qint64(0), qint64(1), piece - 1, piece, 2 * piece + 3}) {
        SCOPED_TRACE(size);
        const QByteArray bytes = noise(size);
        const QString source = dir.filePath(QStringLiteral("source-%1").arg(size));
        const QString target = dir.filePath(QStringLiteral("target-%1").arg(size));
        writeFile(source, bytes);
        ASSERT_TRUE(copyToDisk(source, target).copied);
        QFile copied(target);
        ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
        EXPECT_TRUE(copied.readAll() == bytes);
    }
}

TEST(CopyFileContentsToDisk, AFullDiskAndAStopFailWithTheirReason)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source"));
    writeFile(source, noise(1 << 20));

    // The stop is already set when the copy starts, so the copy must fail with ECANCELED. This
    // case runs before the small disk is tried, so it is checked even where the mount is skipped.
    const std::atomic<bool> stop{true};
    const Copy stopped = copyToDisk(source, dir.filePath(QStringLiteral("stopped")), &stop);
    EXPECT_FALSE(stopped.copied);
    EXPECT_EQ(stopped.error, ECANCELED);

    // The 1 MiB source cannot fit in 256 KiB, so the copy must end with ENOSPC.
    SmallFileSystem disk(256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const Copy full = copyToDisk(source, disk.filePath(QStringLiteral("target")));
    EXPECT_FALSE(full.copied);
    EXPECT_EQ(full.error, ENOSPC);
}

} // namespace
