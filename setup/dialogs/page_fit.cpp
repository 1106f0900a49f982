#include "setup/dialogs/page_fit.h"

#include "setup/dialogs/dialog_control.h"
#include "setup/dialogs/pool_template.h"

#include <QFont>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tarn::setup::dialogs {

namespace {

const char* const kDesignedGeometry = "tarnDesignedGeometry";
const char* const kDesignedFont = "tarnDesignedFont";
const char* const kDesignedSize = "tarnDesignedSize";
const char* const kFittedScale = "tarnFittedScale";

// Edges scaled down, not the size: neighbours that touch keep touching, and nothing
// grows past its parent's scaled edge.
int scaledEdge(int edge, double scale)
{
    return static_cast<int>(std::floor(edge * scale));
}

QRect scaledRect(const QRect& r, double scale)
{
    const int left = scaledEdge(r.x(), scale);
    const int top = scaledEdge(r.y(), scale);
    return QRect(left, top, scaledEdge(r.x() + r.width(), scale) - left, scaledEdge(r.y() + r.height(), scale) - top);
}

// Texts shrink at least as much as the places that hold them: a caption that fits its
// control in the design fits it shrunk.
QFont scaledFont(QFont font, double scale)
{
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, scaledEdge(font.pixelSize(), scale)));
    else if (font.pointSizeF() > 0)
        font.setPointSizeF(std::floor(font.pointSizeF() * scale * 10) / 10);
    return font;
}

template <typename T>
T designed(QWidget* w, const char* property, const T& now)
{
    const QVariant kept = w->property(property);
    if (kept.isValid())
        return kept.value<T>();
    w->setProperty(property, QVariant::fromValue(now));
    return now;
}

void scaleFontOf(QWidget* w, double scale)
{
    const QFont font = designed(w, kDesignedFont, w->font());
    w->setFont(scale >= 1 ? font : scaledFont(font, scale));
}

} // namespace

double FitScale(const QSize& size, const QMargins& frame, const QSize& area)
{
    if (size.isEmpty())
        return 1;
    const double across = double(area.width() - frame.left() - frame.right()) / size.width();
    const double down = double(area.height() - frame.top() - frame.bottom()) / size.height();
    return std::clamp(std::min(across, down), 0.1, 1.0);
}

bool FitPageInto(PoolTemplate& form, const QMargins& frame, const QSize& area)
{
    // The design is noted only once a page is first shrunk: until then the page as it
    // stands is the design, whatever the script made of it.
    const QVariant kept = form.property(kDesignedSize);
    const QSize size = kept.isValid() ? kept.toSize() : form.size();
    const double scale = FitScale(size, frame, area);
    const QVariant fitted = form.property(kFittedScale);
    if (fitted.isValid() ? fitted.toDouble() == scale : scale >= 1)
        return false;
    form.setProperty(kDesignedSize, size);
    form.setProperty(kFittedScale, scale);
    scaleFontOf(&form, scale);
    for (const auto& c : form.controls()) {
        QWidget* w = c->widget();
        // A tab sheet's place is its tab control's to give.
        if (!w || w == &form || c->is(ControlClass::TabSheet))
            continue;
        const QRect place = designed(w, kDesignedGeometry, w->geometry());
        w->setGeometry(scale >= 1 ? place : scaledRect(place, scale));
        if (w->testAttribute(Qt::WA_SetFont) || w->property(kDesignedFont).isValid())
            scaleFontOf(w, scale);
    }
    form.setDesignedSize(scale >= 1 ? size : QSize(scaledEdge(size.width(), scale), scaledEdge(size.height(), scale)));
    return true;
}

QMargins EstimatedFrame()
{
    return QMargins(8, 32, 8, 8);
}

QRect CentredInArea(const QSize& size, const QMargins& frame, const QRect& area)
{
    QRect client(area.center() - QPoint(size.width() / 2, size.height() / 2), size);
    const QRect outer = client.marginsAdded(frame);
    QPoint shift;
    if (outer.right() > area.right())
        shift.rx() = area.right() - outer.right();
    if (outer.left() + shift.x() < area.left())
        shift.rx() = area.left() - outer.left();
    if (outer.bottom() > area.bottom())
        shift.ry() = area.bottom() - outer.bottom();
    if (outer.top() + shift.y() < area.top())
        shift.ry() = area.top() - outer.top();
    return client.translated(shift);
}

} // namespace tarn::setup::dialogs
