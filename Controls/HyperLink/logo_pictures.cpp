/*
 * Paints both logo images into new QImages with QPainter, so each call returns an independent
 * image at the requested size.
 */
#include "Controls/HyperLink/logo_pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPen>

namespace tarn::hyperlink {

QImage logoPicture(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white);
    pen.setWidthF(size / 10.0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // For size 100, each link is 50 by 30 with corner radius 15, so its ends are half-circles, and
    // the pen is 10 wide; centred and turned 45 degrees, the links span x from -42 to 8 and from
    // -8 to 42, overlapping by 16.
    const qreal w = size * 0.5;
    const qreal h = size * 0.3;
    const qreal r = h / 2;
    painter.translate(size / 2.0, size / 2.0);
    painter.rotate(-45);
    painter.drawRoundedRect(QRectF(-w + size * 0.08, -h / 2, w, h), r, r);
    painter.drawRoundedRect(QRectF(-size * 0.08, -h / 2, w, h), r, r);
    return image;
}

QImage logoBackgroundPicture(const QSize& size)
{
    // No alpha, and the gradient covers the whole rectangle, so no initial fill is needed.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, QColor(0, 0, 128));
    gradient.setColorAt(1, QColor(0, 0, 48));
    painter.fillRect(image.rect(), gradient);
    return image;
}

} // namespace tarn::hyperlink
