#include "platform/installer/icon_pictures.h"

#include <QtEndian>

namespace tarn::installer {

namespace {

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

// The width and height a PNG picture's header gives; 0 when it is no PNG picture.
std::pair<quint32, quint32> pngSize(const QByteArray& png)
{
    // The signature, the header chunk's length and type, then width and height.
    if (!png.startsWith(kPngSignature) || png.size() < 24 || png.mid(12, 4) != "IHDR")
        return {0, 0};
    return {qFromBigEndian<quint32>(png.constData() + 16), qFromBigEndian<quint32>(png.constData() + 20)};
}

void addSquare(QList<IconPicture>& out, const QByteArray& png)
{
    const auto [width, height] = pngSize(png);
    if (width > 0 && width == height && width <= 1024)
        out.append({int(width), png});
}

} // namespace

QList<IconPicture> IconPictures(const QByteArray& icon)
{
    QList<IconPicture> out;
    if (icon.startsWith(kPngSignature)) {
        addSquare(out, icon);
        return out;
    }
    // An icon file: reserved 0, type 1, the number of pictures, then 16 bytes for each
    // (its size and offset in the last 8).
    if (icon.size() < 6 || qFromLittleEndian<quint16>(icon.constData()) != 0
        || qFromLittleEndian<quint16>(icon.constData() + 2) != 1)
        return out;
    const qsizetype count = qFromLittleEndian<quint16>(icon.constData() + 4);
    for (qsizetype i = 0; i < count && 6 + 16 * (i + 1) <= icon.size(); ++i) {
        const char* entry = icon.constData() + 6 + 16 * i;
        const qint64 size = qFromLittleEndian<quint32>(entry + 8);
        const qint64 offset = qFromLittleEndian<quint32>(entry + 12);
        if (offset + size > icon.size())
            continue;
        addSquare(out, icon.mid(offset, size));
    }
    return out;
}

} // namespace tarn::installer
