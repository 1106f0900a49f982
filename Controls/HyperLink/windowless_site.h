#pragma once
// What a host offers a windowless hyperlink: its window, the control's place in it, and the
// host's ambient answers.
#include <QFont>
#include <QRect>
#include <optional>

class QCursor;
class QWidget;

namespace tarn::hyperlink {

class WindowlessSite {
public:
    virtual ~WindowlessSite() = default;
    virtual QWidget* containerWindow() const = 0;
    // The control's rectangle in the container window's client coordinates.
    virtual QRect positionRect() const = 0;
    // The control asks for a new size (it keeps its top-left corner).
    virtual void setPositionRect(const QRect& rect) = 0;
    virtual void invalidateRect(const QRect& rect) = 0;
    virtual std::optional<bool> ambientUserMode() const { return std::nullopt; }
    virtual QFont ambientFont() const;
    virtual void setControlCursor(const QCursor&) {}
};

} // namespace tarn::hyperlink
