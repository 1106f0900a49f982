#include "Controls/HyperLink/hyperlink_painting.h"

#include "Controls/HyperLink/hyperlink_core.h"

#include <QPainter>
#include <QPen>

namespace tarn::hyperlink {
namespace {

void drawFocusRect(QPainter& painter, const QRect& rect, const QPalette& palette)
{
    if (rect.width() < 2 || rect.height() < 2)
        return;
    QPen pen(toQColor(kButtonText, palette));
    pen.setStyle(Qt::DotLine);
    pen.setWidth(1);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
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
        if (focusBackground == FocusBackground::ButtonFace)
            painter.fillRect(bounds, toQColor(kButtonFace, palette));
        drawFocusRect(painter, bounds, palette);
    }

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
