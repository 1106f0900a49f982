#pragma once
// What the shared hyperlink logic needs of the thing that shows it: a widget with its own
// window, or a rectangle that a host draws inside its own window.
#include <QCursor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

namespace tarn::hyperlink {

class HyperLinkSurface {
public:
    virtual ~HyperLinkSurface() = default;

    virtual QSize surfaceSize() const = 0;                 // pixels
    virtual void resizeSurface(const QSize& size) = 0;     // pixels
    virtual void repaintSurface() = 0;
    // The window the hot-tracking timer checks the cursor against, and the control's area in
    // that window's client coordinates.
    virtual QWidget* hitTestWindow() const = 0;
    virtual QRect hitRect() const = 0;
    // The container's answers; nullopt when it cannot say whether it runs in user mode.
    virtual std::optional<bool> ambientUserMode() const = 0;
    virtual QFont ambientFont() const = 0;
    virtual void applyCursor(const QCursor& cursor) = 0;
    // The window that owns boxes the control opens (the about box).
    virtual QWidget* ownerWindow() const = 0;
    virtual double dotsPerInchX() const = 0;
    virtual double dotsPerInchY() const = 0;
};

} // namespace tarn::hyperlink
