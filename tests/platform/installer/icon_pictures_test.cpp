// The pictures of an Icon table's icon that go into the desktop's icon theme.
#include "platform/installer/icon_pictures.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace tarn::installer {
namespace {

// The start of a PNG picture: its signature and header chunk, which give its size.
QByteArray pngHead(quint32 width, quint32 height)
{
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    char size[8];
    qToBigEndian(width, size);
    qToBigEndian(height, size + 4);
    return png + QByteArray(size, 8) + QByteArray(5, '\0');
}

// An icon file holding the pictures given.
QByteArray iconFile(const QList<QByteArray>& pictures, qint64 breakOffset = -1)
{
    QByteArray out("\0\0\1\0", 4);
    char count[2];
    qToLittleEndian(quint16(pictures.size()), count);
    out.append(count, 2);
    quint32 offset = 6 + 16 * quint32(pictures.size());
    for (const QByteArray& p : pictures) {
        char entry[16] = {};
        qToLittleEndian(quint32(p.size()), entry + 8);
        qToLittleEndian(breakOffset >= 0 ? quint32(breakOffset) : offset, entry + 12);
        out.append(entry, 16);
        offset += quint32(p.size());
    }
    for (const QByteArray& p : pictures)
        out += p;
    return out;
}

TEST(IconPicturesTest, SquarePngPicturesOfAnIconFileOrAPngFile)
{
    const QByteArray bitmap = QByteArray(40, 'B'); // a picture stored as a bitmap
    const QList<IconPicture> icon = IconPictures(iconFile({pngHead(16, 16), bitmap, pngHead(48, 32), pngHead(256, 256)}));
    ASSERT_EQ(icon.size(), 2);
    EXPECT_EQ(icon.at(0).size, 16);
    EXPECT_EQ(icon.at(0).png, pngHead(16, 16));
    EXPECT_EQ(icon.at(1).size, 256);

    const QList<IconPicture> png = IconPictures(pngHead(64, 64));
    ASSERT_EQ(png.size(), 1);
    EXPECT_EQ(png.at(0).size, 64);

    // Damaged or foreign data gives no picture rather than a wrong one.
    EXPECT_TRUE(IconPictures(QByteArray()).isEmpty());
    EXPECT_TRUE(IconPictures(QByteArray("GIF89a")).isEmpty());
    EXPECT_TRUE(IconPictures(iconFile({pngHead(16, 16)}, 1 << 30)).isEmpty()) << "a picture outside the file";
    EXPECT_TRUE(IconPictures(iconFile({pngHead(16, 16)}).left(10)).isEmpty()) << "a cut directory";
}

} // namespace
} // namespace tarn::installer
