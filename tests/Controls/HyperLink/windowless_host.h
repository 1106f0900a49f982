/*
 * WindowlessHost is both the widget that shows a HyperLinkWindowless and the WindowlessSite the
 * control calls back into. As a site, it returns itself as the container window, and it reports
 * the stored position rectangle and the optional ambient user mode. It records the cursor the
 * control asks for and turns each invalidation into a counted `update()` of that area. In the
 * other direction, Qt paint, mouse, focus, show and hide events become calls on the control. The
 * constructor attaches the site and only then initialises the control's properties.
 */
#pragma once
// A small container for a windowless hyperlink: it gives the control a rectangle in its own
// window, draws it there and forwards mouse, focus and visibility, as a form would.
#include "Controls/HyperLink/hyperlink_windowless.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace tarn::hyperlink::testing {

class WindowlessHost : public QWidget, public WindowlessSite {
public:
    // `place` is the control's rectangle in this widget's coordinates. A `userMode` of `nullopt`
    // means the host reports no ambient user mode.
    explicit WindowlessHost(const QRect& place, std::optional<bool> userMode = std::nullopt)
        : place_(place), userMode_(userMode)
    {
        resize(400, 200);
        setFocusPolicy(Qt::StrongFocus);
        control.SetSite(this);
        control.core().InitProperties();
    }

    HyperLinkWindowless control;
    // Counts `invalidateRect` calls so tests can check that the control asked its site to redraw.
    int invalidations = 0;

    // The override is const but must hand back a mutable widget, hence the `const_cast`.
    QWidget* containerWindow() const override { return const_cast<WindowlessHost*>(this); }
    QRect positionRect() const override { return place_; }
    void setPositionRect(const QRect& rect) override { place_ = rect; }
    void invalidateRect(const QRect& rect) override
    {
        ++invalidations;
        update(rect);
    }
    std::optional<bool> ambientUserMode() const override { return userMode_; }
    void setControlCursor(const QCursor& cursor) override { controlCursor = cursor; }
    // Holds the last cursor the control requested. The host widget's own cursor is not changed.
    QCursor controlCursor;

protected:
    // The whole widget is cleared to white on each paint, then the control draws over it using the
    // host's palette. The paint event's rectangle is not used.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        control.paint(painter, palette());
    }
    // Event positions are passed on in this widget's coordinates, the same space as
    // `positionRect`.
    void mousePressEvent(QMouseEvent* e) override { control.mousePress(e->position().toPoint(), e->button()); }
    void mouseReleaseEvent(QMouseEvent* e) override { control.mouseRelease(e->position().toPoint(), e->button()); }
    void focusInEvent(QFocusEvent*) override { control.focusIn(); }
    void focusOutEvent(QFocusEvent*) override { control.focusOut(); }
    // Show and hide are forwarded so the control's visibility follows the host window.
    void showEvent(QShowEvent*) override { control.show(); }
    void hideEvent(QHideEvent*) override { control.hide(); }

private:
    QRect place_;
    std::optional<bool> userMode_;
};

} // namespace tarn::hyperlink::testing
