#pragma once
// Pictures carry their size in HIMETRIC (hundredths of a millimetre), taken from the image's
// own resolution; the control lays them out in pixels of the screen it draws on.
#include <QImage>
#include <QSize>

namespace tarn::hyperlink {

QSize pictureSizeHimetric(const QImage& picture);
int himetricToPixels(int himetric, double dotsPerInch);
// The picture's size in pixels at the given resolution; an empty size for no picture.
QSize pictureSizeInPixels(const QImage& picture, double dotsPerInchX, double dotsPerInchY);

} // namespace tarn::hyperlink
