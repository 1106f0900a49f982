/*
 * Converts an image's pixel size to HIMETRIC using its stated dots per metre, then back to pixels
 * using a screen's dots per inch, rounding to the nearest whole number at each step.
 */
#include "Controls/HyperLink/picture_size.h"

#include <cmath>

namespace tarn::hyperlink {
namespace {

constexpr double kHimetricPerMetre = 100000.0;
constexpr double kHimetricPerInch = 2540.0;
// An image that states no resolution is taken at the usual screen resolution.
constexpr int kDefaultDotsPerMetre = 3780;

int himetricFor(int pixels, int dotsPerMetre)
{
    if (dotsPerMetre <= 0)
        dotsPerMetre = kDefaultDotsPerMetre;
    return int(std::lround(pixels * kHimetricPerMetre / dotsPerMetre));
}

} // namespace

QSize pictureSizeHimetric(const QImage& picture)
{
    if (picture.isNull())
        return {};
    // For a 96 by 48 image at 3780 dots per metre, this gives 2540 by 1270 HIMETRIC, which becomes
    // 144 by 72 pixels at 144 dpi.
    return {himetricFor(picture.width(), picture.dotsPerMeterX()),
            himetricFor(picture.height(), picture.dotsPerMeterY())};
}

int himetricToPixels(int himetric, double dotsPerInch)
{
    return int(std::lround(himetric * dotsPerInch / kHimetricPerInch));
}

QSize pictureSizeInPixels(const QImage& picture, double dotsPerInchX, double dotsPerInchY)
{
    const QSize himetric = pictureSizeHimetric(picture);
    // A default-constructed QSize is empty, so a null image yields no pixel size either.
    if (himetric.isEmpty())
        return {};
    return {himetricToPixels(himetric.width(), dotsPerInchX),
            himetricToPixels(himetric.height(), dotsPerInchY)};
}

} // namespace tarn::hyperlink
