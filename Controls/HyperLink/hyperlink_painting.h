#pragma once
// Draws a hyperlink control's look into a rectangle: the surface colour, the focus rectangle
// and then the caption or picture on top, as both kinds of control show it.
#include <QPalette>
#include <QRect>

class QPainter;

namespace tarn::hyperlink {

class HyperLinkCore;

enum class FocusBackground {
    ButtonFace, // the windowed control clears to the button face before the focus rectangle
    None,       // the windowless control draws the rectangle alone
};

void paintHyperLink(QPainter& painter, const QRect& bounds, const HyperLinkCore& core,
                    const QPalette& palette, FocusBackground focusBackground);

} // namespace tarn::hyperlink
