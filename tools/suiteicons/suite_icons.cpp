/*
 * Draws three pictures with QPainter and packs each one into a Windows icon file. drawingOf maps
 * an entry name to a drawing function. SuiteIconFile renders that drawing as a PNG at every size
 * in SuiteIconSizes, then writes the ICO header, one 16-byte directory entry per picture and the
 * PNG bytes, all in the same order. WriteSuiteIcons does this for the three fixed entry names and
 * saves each result through QSaveFile.
 */
#include "tools/suiteicons/suite_icons.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QtEndian>

#include <cmath>
#include <functional>

namespace tarn::suiteicons {

namespace {

using Drawing = std::function<void(QPainter&)>;

// Each picture is drawn on a 64-unit square and scaled to the size asked for.
void meter(QPainter& p)
{
    p.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), 4));
    p.setBrush(QColor(0xe8, 0xf0, 0xfa));
    p.drawEllipse(QRectF(6, 6, 52, 52));
    p.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), 3, Qt::SolidLine, Qt::RoundCap));
    for (int mark = 0; mark <= 4; ++mark) {
        // The marks run from 210° down to -30° in steps of 60°: mark 0 is at lower left, mark 2 at
        // 90° (top) and mark 4 at lower right. y is subtracted because the image's y axis points
        // down.
        const double angle = (210.0 - mark * 60.0) * M_PI / 180.0;
        p.drawLine(QPointF(32 + 19 * std::cos(angle), 32 - 19 * std::sin(angle)),
                   QPointF(32 + 23 * std::cos(angle), 32 - 23 * std::sin(angle)));
    }
    p.setPen(QPen(QColor(0xc0, 0x39, 0x2b), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(32, 32), QPointF(44, 18));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x4e, 0x8c));
    p.drawEllipse(QPointF(32, 32), 4, 4);
}

void chip(QPainter& p)
{
    const QColor body(0x2e, 0x7d, 0x32);
    p.setPen(QPen(body, 3, Qt::SolidLine, Qt::FlatCap));
    for (int pin = 0; pin < 4; ++pin) {
        // The pins sit at x = 20, 28, 36 and 44, above the body (y 6–14) and below it (y 50–58);
        // the body spans y 14–50.
        const double at = 20 + pin * 8;
        p.drawLine(QPointF(at, 6), QPointF(at, 14));
        p.drawLine(QPointF(at, 50), QPointF(at, 58));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawRoundedRect(QRectF(12, 14, 40, 36), 5, 5);
    // The arrow of the firmware going in.
    QPainterPath arrow;
    arrow.moveTo(28, 19);
    arrow.lineTo(36, 19);
    arrow.lineTo(36, 31);
    arrow.lineTo(43, 31);
    arrow.lineTo(32, 45);
    arrow.lineTo(21, 31);
    arrow.lineTo(28, 31);
    arrow.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(arrow);
}

void removal(QPainter& p)
{
    p.setPen(QPen(QColor(0x6d, 0x4c, 0x2f), 3));
    p.setBrush(QColor(0xd7, 0xb8, 0x8e));
    p.drawRect(QRectF(8, 20, 48, 36));
    p.drawLine(QPointF(8, 30), QPointF(56, 30));
    p.setPen(QPen(QColor(0xc0, 0x39, 0x2b), 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(18, 6), QPointF(46, 34));
    p.drawLine(QPointF(46, 6), QPointF(18, 34));
}

Drawing drawingOf(const QString& entry)
{
    if (entry == QLatin1String("TarnQ750"))
        return meter;
    if (entry == QLatin1String("Quillon"))
        return chip;
    if (entry == QLatin1String("Remove"))
        return removal;
    // An empty std::function tells SuiteIconFile that the name is unknown.
    return {};
}

QByteArray png(const Drawing& draw, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Scaling by size/64 lets every drawing use 64-unit coordinates; the factor is 0.25 at 16
        // pixels and 4 at 256.
        p.scale(size / 64.0, size / 64.0);
        draw(p);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void append16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void append32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

} // namespace

QList<int> SuiteIconSizes()
{
    // This order sets the order of both the pictures and their directory entries.
    return {16, 24, 32, 48, 64, 128, 256};
}

QByteArray SuiteIconFile(const QString& entry)
{
    const Drawing draw = drawingOf(entry);
    if (!draw)
        return {};
    QList<QByteArray> pictures;
    for (const int size : SuiteIconSizes())
        pictures.append(png(draw, size));
    // The icon file: its header, one directory entry per picture, then the pictures.
    QByteArray out;
    // Header fields: reserved 0, type 1 (icon), then the picture count.
    append16(out, 0);
    append16(out, 1);
    append16(out, quint16(pictures.size()));
    // The first picture starts after the 6-byte header and the directory. With 7 sizes that is 6 +
    // 16 × 7 = 118, and each later offset grows by the length of the picture before it.
    quint32 offset = 6 + 16 * quint32(pictures.size());
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        // Index i matches a size only because the pictures were built in SuiteIconSizes order.
        const int size = SuiteIconSizes().at(i);
        out.append(char(size >= 256 ? 0 : size)); // 0 stands for 256
        out.append(char(size >= 256 ? 0 : size));
        out.append(char(0)); // no palette
        out.append(char(0));
        append16(out, 1);  // colour planes
        append16(out, 32); // bits per pixel
        append32(out, quint32(pictures.at(i).size()));
        append32(out, offset);
        offset += quint32(pictures.at(i).size());
    }
    for (const QByteArray& picture : pictures)
        out += picture;
    return out;
}

bool WriteSuiteIcons(const QString& folder, QString* error)
{
    for (const char* entry : {"TarnQ750", "Quillon", "Remove"}) {
        QSaveFile file(QDir(folder).filePath(QLatin1String(entry) + QStringLiteral(".ico")));
        // QSaveFile replaces the target only on commit, so a failed write leaves any earlier file
        // at that path unchanged. Entries already written in this loop stay on disk.
        if (!file.open(QIODevice::WriteOnly) || file.write(SuiteIconFile(QLatin1String(entry))) < 0 || !file.commit()) {
            *error = file.fileName() + QStringLiteral(": ") + file.errorString();
            return false;
        }
    }
    return true;
}

} // namespace tarn::suiteicons
