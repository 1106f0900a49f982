/*
 * Fills the control's rectangle with the surface colour, adds the dotted focus rectangle when
 * focus is shown, then draws the caption label and the picture from the core's current appearance
 * at layout positions, which are relative to the control and shifted by the rectangle's top-left.
 */
#include "Controls/HyperLink/hyperlink_painting.h"

#include "Controls/HyperLink/hyperlink_core.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>

namespace tarn::hyperlink {
namespace {

// The focus rectangle is the system's: every other pixel along the edge, starting at the corner.
void drawFocusRect(QPainter& painter, const QRect& rect, const QPalette& palette)
{
    // Below two pixels in either direction no dotted edge is drawn.
    if (rect.width() < 2 || rect.height() < 2)
        return;
    QPolygon dots;
    const auto dot = [&](int x, int y) {
        // A pixel is drawn when its distance from the top-left corner is even: for a 5 by 3
        // rectangle at the origin, both rows get x = 0, 2, 4 and the side pixels at y = 1 get
        // none.
        if ((x - rect.left() + y - rect.top()) % 2 == 0)
            dots << QPoint(x, y);
    };
    for (int x = rect.left(); x <= rect.right(); ++x) {
        dot(x, rect.top());
        dot(x, rect.bottom());
    }
    // The sides skip the top and bottom rows, whose corners the row loop already drew.
    for (int y = rect.top() + 1; y < rect.bottom(); ++y) {
        dot(rect.left(), y);
        dot(rect.right(), y);
    }
    painter.save();
    painter.setPen(QPen(toQColor(kButtonText, palette), 1));
    painter.drawPoints(dots);
    painter.restore();
}

} // namespace

void paintHyperLink(QPainter& painter, const QRect& bounds, const HyperLinkCore& core,
                    const QPalette& palette, FocusBackground focusBackground)
{
    const Appearance& look = core.appearance();
    const ElementLayout& layout = core.layout();
    const QPointF origin = bounds.topLeft();

    painter.fillRect(bounds, toQColor(look.surfaceBackColor, palette));
    if (core.showsFocusRect()) {
        // This fill covers the whole surface colour, so while focus is shown the windowed
        // control's back colour does not show.
        if (focusBackground == FocusBackground::ButtonFace)
            painter.fillRect(bounds, toQColor(kButtonFace, palette));
        drawFocusRect(painter, bounds, palette);
    }

    // Save and restore keep the clip, font and pen from reaching the host's painter; the picture
    // is drawn after the label and covers it where they overlap.
    painter.save();
    painter.setClipRect(bounds);
    if (look.labelVisible) {
        const QRectF label = layout.label.translated(origin);
        painter.fillRect(label, toQColor(look.labelBackColor, palette));
        painter.setFont(look.labelFont);
        painter.setPen(toQColor(look.labelForeColor, palette));
        // No mnemonic flag: an ampersand in the caption is shown as it is.
        painter.drawText(label, Qt::AlignLeft | Qt::AlignTop, look.labelCaption);
    }
    if (look.pictureVisible && !look.picture.isNull())
        painter.drawImage(layout.picture.translated(origin), look.picture);
    painter.restore();
}

} // namespace tarn::hyperlink
