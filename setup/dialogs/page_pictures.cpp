/*
 * Lays out and paints a page's images only from the data the text document's resource lookup
 * returns, which pictureOf turns into a pixmap whether it comes as a pixmap, an image or raw
 * bytes. intrinsicSize takes the size from the image format's width and height, filling a missing
 * side from the picture's proportions. drawObject scales the picture into the rectangle it is
 * given.
 */
#include "setup/dialogs/page_pictures.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>
#include <QVariant>

namespace tarn::setup::dialogs {

QPixmap PagePictures::pictureOf(QTextDocument* document, const QTextFormat& format)
{
    const QVariant data = document->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
    QPixmap picture;
    if (data.userType() == QMetaType::QPixmap)
        picture = qvariant_cast<QPixmap>(data);
    else if (data.userType() == QMetaType::QImage)
        picture = QPixmap::fromImage(qvariant_cast<QImage>(data));
    else if (data.userType() == QMetaType::QByteArray)
        picture.loadFromData(data.toByteArray());
    return picture;
}

QSizeF PagePictures::intrinsicSize(QTextDocument* document, int, const QTextFormat& format)
{
    const QTextImageFormat image = format.toImageFormat();
    const bool hasWidth = image.hasProperty(QTextFormat::ImageWidth);
    const bool hasHeight = image.hasProperty(QTextFormat::ImageHeight);
    if (hasWidth && hasHeight)
        return {image.width(), image.height()};
    const QSizeF natural = pictureOf(document, format).deviceIndependentSize();
    // With no usable picture, a side the format does not give is 0, so the image takes no room.
    if (natural.isEmpty())
        return {hasWidth ? image.width() : 0.0, hasHeight ? image.height() : 0.0};
    // One side given: the other keeps the picture's proportions.
    if (hasWidth)
        return {image.width(), image.width() * natural.height() / natural.width()};
    if (hasHeight)
        return {image.height() * natural.width() / natural.height(), image.height()};
    return natural;
}

void PagePictures::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int,
                              const QTextFormat& format)
{
    const QPixmap picture = pictureOf(document, format);
    if (!picture.isNull())
        painter->drawPixmap(rect, picture, picture.rect());
}

} // namespace tarn::setup::dialogs
