/*
 * Converts between twips and pixels at a given logical DPI and decides whether a resized main
 * window should be kept, maximized or normalized.
 */
#include "configurator/mainwin/window_geometry.h"

#include <cmath>

namespace tarn::mainwin {

int TwipsToPixels(double twips, double logicalDpi)
{
    // Rounds to the nearest pixel. For example, 9600 twips at 96 DPI gives 9600 × 96 / 1440 = 640
    // pixels.
    return int(std::lround(twips * logicalDpi / TwipsPerInch));
}

int PixelsToTwips(int pixels, double logicalDpi)
{
    // A DPI of zero or less returns 0 instead of dividing by it.
    if (logicalDpi <= 0)
        return 0;
    return int(std::lround(pixels * TwipsPerInch / logicalDpi));
}

GeometryAction DecideGeometry(int widthTwips, int heightTwips, int screenWidthTwips, int screenHeightTwips,
                              bool minimized)
{
    if (minimized)
        return GeometryAction::Keep;
    // A screen counts as small only when both its width and its height fall below the limits.
    const bool smallScreen = screenWidthTwips < 9650 && screenHeightTwips < 7250;
    const GeometryAction fix = smallScreen ? GeometryAction::Maximize : GeometryAction::Normalize;
    // A width within 9500..9800 and a height within 7100..7400 are kept. For example, 9700 × 7000
    // on a 14400 × 10800 screen gives Normalize.
    if (widthTwips < 9500 || widthTwips > 9800)
        return fix;
    if (heightTwips < 7100 || heightTwips > 7400)
        return fix;
    return GeometryAction::Keep;
}

} // namespace tarn::mainwin
