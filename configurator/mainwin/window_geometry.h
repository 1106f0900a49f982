// The main window keeps one size: 9600 by 7200 twips, or maximized on a screen too
// small for it. Twips convert to pixels with the screen's logical DPI (1440 a inch).
#pragma once

namespace tarn::mainwin {

inline constexpr int TwipsPerInch = 1440;
inline constexpr int NormalWidthTwips = 9600;
inline constexpr int NormalHeightTwips = 7200;
// btnEEPROM keeps this far from the window's right edge.
inline constexpr int EepromButtonFromRightTwips = 1025;

int TwipsToPixels(double twips, double logicalDpi);
int PixelsToTwips(int pixels, double logicalDpi);

enum class GeometryAction { Keep, Maximize, Normalize };

// What a resize to width x height (twips) leads to on a screen of the given size.
GeometryAction DecideGeometry(int widthTwips, int heightTwips, int screenWidthTwips, int screenHeightTwips,
                              bool minimized);

} // namespace tarn::mainwin
