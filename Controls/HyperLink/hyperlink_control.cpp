/*
 * Connects the windowed widget to its HyperLinkCore. Resize, show, hide, focus and mouse events
 * are forwarded to the core, and painting delegates to paintHyperLink with the core's state. The
 * private HyperLinkSurface overrides answer the core's questions about size, DPI, cursor, ambient
 * font and design mode, using this widget and its parent. A left click that starts and ends on the
 * widget calls OpenURL.
 */
#include "Controls/HyperLink/hyperlink_control.h"

#include "Controls/HyperLink/hyperlink_painting.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace tarn::hyperlink {

HyperLinkControl::HyperLinkControl(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NativeWindow);
    setFocusPolicy(Qt::StrongFocus);
    // The design size is set before the core exists, which is why resizeEvent checks core_.
    resize(HyperLinkCore::kDesignSize);
    core_ = new HyperLinkCore(*this, this);
    // InitProperties reads the ambient font and user mode from the parent known at this point.
    // Without a parent it uses the application font and leaves design mode unchanged.
    core_->InitProperties();
}

HyperLinkControl::~HyperLinkControl()
{
    // The core talks to this widget through the surface; it must go before the widget part does.
    delete core_;
    core_ = nullptr;
}

quintptr HyperLinkControl::hWnd() const
{
    return quintptr(winId());
}

void HyperLinkControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintHyperLink(painter, rect(), *core_, palette(), FocusBackground::ButtonFace);
}

void HyperLinkControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (core_)
        core_->onResize();
}

void HyperLinkControl::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    core_->onShow();
}

void HyperLinkControl::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    core_->onHide();
}

void HyperLinkControl::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    core_->onGotFocus();
}

void HyperLinkControl::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    core_->onLostFocus();
}

void HyperLinkControl::mousePressEvent(QMouseEvent* event)
{
    // Records whether the press was the left button; any other press clears the flag.
    pressed_ = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void HyperLinkControl::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs a left press and a left release inside the widget: pressing inside, dragging
    // out and releasing outside opens nothing.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    QWidget::mouseReleaseEvent(event);
    if (click)
        core_->OpenURL();
}

QSize HyperLinkControl::surfaceSize() const
{
    return size();
}

void HyperLinkControl::resizeSurface(const QSize& size)
{
    resize(size);
}

void HyperLinkControl::repaintSurface()
{
    update();
}

QWidget* HyperLinkControl::hitTestWindow() const
{
    // The widget is its own hit-test window, so the probe compares the widget under the cursor
    // with this one.
    return const_cast<HyperLinkControl*>(this);
}

QRect HyperLinkControl::hitRect() const
{
    return QRect(QPoint(0, 0), size());
}

std::optional<bool> HyperLinkControl::ambientUserMode() const
{
    if (!parentWidget())
        return std::nullopt;
    const QVariant userMode = parentWidget()->property("UserMode");
    // A missing property, or one of another type, yields nullopt, which leaves the core's design
    // mode as it was.
    if (userMode.typeId() != QMetaType::Bool)
        return std::nullopt;
    return userMode.toBool();
}

QFont HyperLinkControl::ambientFont() const
{
    return parentWidget() ? parentWidget()->font() : QApplication::font();
}

void HyperLinkControl::applyCursor(const QCursor& cursor)
{
    setCursor(cursor);
}

QWidget* HyperLinkControl::ownerWindow() const
{
    return const_cast<HyperLinkControl*>(this);
}

double HyperLinkControl::dotsPerInchX() const
{
    return logicalDpiX();
}

double HyperLinkControl::dotsPerInchY() const
{
    return logicalDpiY();
}

} // namespace tarn::hyperlink
