#pragma once
// Colours travel as 32-bit numbers 0x00BBGGRR; with the high bit set the low byte names a
// system colour instead. This is the only place that turns such a number into a QColor.
#include <QColor>
#include <QPalette>
#include <QtGlobal>
#include <optional>

namespace tarn::hyperlink {

using OleColor = quint32;

inline constexpr OleColor kSystemColorFlag = 0x80000000u;
inline constexpr OleColor kButtonFace = 0x8000000Fu;
inline constexpr OleColor kButtonShadow = 0x80000010u;
inline constexpr OleColor kButtonText = 0x80000012u;
inline constexpr OleColor kButtonHighlight = 0x80000014u;

// nullopt for a number that names no colour (an unknown system index or a foreign high byte).
std::optional<QColor> translateOleColor(OleColor color, const QPalette& palette);

// As translateOleColor, with black for a number that names no colour, as the system's own
// colour lookup answers for an index it does not know.
QColor toQColor(OleColor color, const QPalette& palette);

// The plain RGB number of a colour (alpha dropped).
OleColor toOleColor(const QColor& color);

} // namespace tarn::hyperlink
