// The allocation table read a window at a time: entries come out right wherever the
// table's sectors lie in the file (in order, reversed, scattered) and across windows,
// and a part that cannot be read fails alone.
#include "setup/installer/sector_table.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace tarn::setup {
namespace {

constexpr uint32_t kSectorSize = 512;
constexpr uint32_t kPerBlock = kSectorSize / 4;

uint32_t entryFor(uint32_t sector)
{
    return sector * 2654435761u + 7;
}

TEST(SectorTable, EntriesComeFromWhereverTheTableSectorsLie)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // 300 table sectors (three windows and more): the first 100 in order, the next 100
    // in reverse order, the rest every other sector, each in the file's sector
    // 1000 + its place below.
    constexpr uint32_t kBlocks = 300;
    QVector<uint32_t> places;
    for (uint32_t b = 0; b < 100; ++b)
        places.append(b);
    for (uint32_t b = 100; b < 200; ++b)
        places.append(299 - b);
    for (uint32_t b = 200; b < kBlocks; ++b)
        places.append(200 + 2 * (b - 200));
    QVector<uint32_t> sectors;
    for (const uint32_t p : places)
        sectors.append(1000 + p);
    const uint32_t fileSectors = 1000 + 400;
    QByteArray file(qsizetype(fileSectors + 1) * kSectorSize, '\0');
    for (uint32_t b = 0; b < kBlocks; ++b)
        for (uint32_t k = 0; k < kPerBlock; ++k)
            qToLittleEndian<uint32_t>(entryFor(b * kPerBlock + k),
                                      file.data() + qsizetype(sectors[b] + 1) * kSectorSize + 4 * k);
    const QString path = work.filePath(QStringLiteral("table"));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, file.constData(), size_t(file.size())), file.size());

    const SectorTable table(fd, 9, sectors);
    // Read back to front too, so that windows load out of order.
    for (const bool backwards : {true, false}) {
        SCOPED_TRACE(backwards ? "backwards" : "forwards");
        const SectorTable fresh(fd, 9, sectors);
        for (uint32_t i = 0; i < kBlocks * kPerBlock; ++i) {
            const uint32_t s = backwards ? kBlocks * kPerBlock - 1 - i : i;
            const std::optional<uint32_t> next = fresh.next(s);
            ASSERT_TRUE(next.has_value()) << s;
            ASSERT_EQ(*next, entryFor(s)) << s;
        }
    }
    EXPECT_FALSE(table.next(kBlocks * kPerBlock).has_value());
    EXPECT_FALSE(table.next(0xFFFFFFFE).has_value());
    EXPECT_EQ(table.block(kBlocks), nullptr);

    // A table sector beyond the end of the file: its window fails, the others still read.
    QVector<uint32_t> broken = sectors;
    broken[kBlocks - 1] = fileSectors + 50;
    const SectorTable cut(fd, 9, broken);
    EXPECT_FALSE(cut.next((kBlocks - 1) * kPerBlock).has_value());
    EXPECT_EQ(cut.next(5), entryFor(5));
    ::close(fd);
}

} // namespace
} // namespace tarn::setup
