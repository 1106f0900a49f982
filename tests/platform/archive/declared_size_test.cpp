// A few bytes of 7z header may declare a hundred million files and streams, or files
// of petabytes. Each such archive is extracted in a child process whose address space
// the test limits to a few hundred megabytes beyond what it holds at the start: the
// extraction must end there with a refusal, never by running out of memory.
#include "platform/archive/archive_library.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <lzma.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr rlim_t kExtraAddressSpace = 384ull << 20;

QByteArray number(uint64_t value)
{
    for (int extra = 0; extra < 8; ++extra) {
        if (value < (1ull << (7 * (extra + 1)))) {
            QByteArray bytes(1, static_cast<char>(((0xFF00u >> extra) & 0xFF) | (value >> (8 * extra))));
            for (int i = 0; i < extra; ++i)
                bytes += static_cast<char>(value >> (8 * i));
            return bytes;
        }
    }
    QByteArray bytes(1, '\xFF');
    for (int i = 0; i < 8; ++i)
        bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

uint32_t crc32(const QByteArray& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray littleEndian(uint64_t value, int length)
{
    QByteArray bytes;
    for (int i = 0; i < length; ++i)
        bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

// The signature header, the packed streams and the header behind them.
QByteArray archiveOf(const QByteArray& packed, const QByteArray& header)
{
    const QByteArray start = littleEndian(packed.size(), 8) + littleEndian(header.size(), 8)
        + littleEndian(crc32(header), 4);
    return QByteArray("7z\xBC\xAF\x27\x1C\x00\x04", 8) + littleEndian(crc32(start), 4) + start + packed + header;
}

// One stored folder of `unpackSize` bytes holding `streams` streams, and `files` files
// (a single one named "a").
QByteArray plainHeader(qsizetype packedSize, uint64_t unpackSize, uint64_t streams, uint64_t files)
{
    const QByteArray name = files == 1 ? QByteArray("\x11", 1) + number(5) + QByteArray("\x00" "a\x00\x00\x00", 5)
                                       : QByteArray();
    return QByteArray("\x01\x04\x06", 3) + number(0) + number(1) + '\x09' + number(packedSize) + '\x00'
        + QByteArray("\x07\x0B", 2) + number(1) + '\x00' + number(1) + QByteArray("\x01\x00", 2) + '\x0C'
        + number(unpackSize) + '\x00' + QByteArray("\x08\x0D", 2) + number(streams) + '\x00' + '\x00' + '\x05'
        + number(files) + name + '\x00' + '\x00';
}

// The same header packed with LZMA behind a header that says how to unpack it.
QByteArray lzmaEncodedArchive(const QByteArray& data, const QByteArray& inner)
{
    lzma_options_lzma options {};
    lzma_lzma_preset(&options, 1);
    options.dict_size = 1 << 16;
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    QByteArray packedHeader(inner.size() + 1024, '\0');
    size_t written = 0;
    EXPECT_EQ(lzma_raw_buffer_encode(filters, nullptr, reinterpret_cast<const uint8_t*>(inner.constData()),
                                     static_cast<size_t>(inner.size()), reinterpret_cast<uint8_t*>(packedHeader.data()),
                                     &written, static_cast<size_t>(packedHeader.size())),
              LZMA_OK);
    packedHeader.truncate(static_cast<qsizetype>(written));
    const QByteArray properties = QByteArray(1, static_cast<char>((options.pb * 5 + options.lp) * 9 + options.lc))
        + littleEndian(options.dict_size, 4);
    const QByteArray header = QByteArray("\x17\x06", 2) + number(data.size()) + number(1) + '\x09'
        + number(packedHeader.size()) + '\x00' + QByteArray("\x07\x0B", 2) + number(1) + '\x00' + number(1)
        + QByteArray("\x23\x03\x01\x01", 4) + number(properties.size()) + properties + '\x0C' + number(inner.size())
        + '\x00' + '\x00';
    return archiveOf(data + packedHeader, header);
}

// What the library call gave in a child process limited to a few hundred megabytes
// more address space than it starts with; -1 when the child did not end on its own.
int extractInLimitedChild(const QString& archive, const QString& target)
{
    const QByteArray archivePath = QFile::encodeName(archive);
    const QByteArray targetPath = QFile::encodeName(target);
    const pid_t child = ::fork();
    if (child == 0) {
        rlim_t used = 0;
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmSize:"))
                    used = line.mid(7).trimmed().split(' ').value(0).toULongLong() * 1024;
        const struct rlimit limit {used + kExtraAddressSpace, used + kExtraAddressSpace};
        if (used == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(99);
        const bool extracted = ExtractArchive(archivePath.constData(), 1, targetPath.constData(), nullptr, 0, nullptr,
                                              nullptr, nullptr, nullptr, nullptr) != 0;
        ::_exit(extracted ? 0 : GetLastArchiveError(0) - VAQ_ERROR_GENERAL + 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    const int exit = WEXITSTATUS(status);
    return exit == 0 ? 0 : exit + VAQ_ERROR_GENERAL - 1;
}

} // namespace

TEST(DeclaredSizes, AnArchiveDeclaringHugeCountsOrSizesEndsRefusedWithinBoundedMemory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray data("hello");
    struct Case {
        const char* name;
        QByteArray archive;
        int32_t code;
    };
    const Case cases[] = {
        {"files and streams", archiveOf(data, plainHeader(data.size(), 5, 99'000'000, 99'000'000)),
         VAQ_ERROR_CANNOT_OPEN},
        {"streams", archiveOf(data, plainHeader(data.size(), 5, 99'000'000, 1)), VAQ_ERROR_CANNOT_OPEN},
        {"packed header", lzmaEncodedArchive(data, plainHeader(data.size(), 5, 99'000'000, 99'000'000)),
         VAQ_ERROR_CANNOT_OPEN},
        // A file of a petabyte that holds five bytes: its data ends long before the size it
        // declares, which the look at the first entry's data finds before any free-space
        // check or write.
        {"size", archiveOf(data, plainHeader(data.size(), 1ull << 50, 1, 1)), VAQ_ERROR_DAMAGED_DATA},
        // Within every bound: the file is written.
        {"small", archiveOf(data, plainHeader(data.size(), 5, 1, 1)), 0},
    };
    for (const Case& c : cases) {
        const QString archive = dir.filePath(QString::fromLatin1(c.name) + ".7z");
        QFile file(archive);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(c.archive) == c.archive.size());
        file.close();
        const QString target = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkpath(target));
        EXPECT_EQ(extractInLimitedChild(archive, target), c.code) << c.name << " (" << c.archive.size() << " bytes)";
    }
}
