/*
 * Bridges a host site to the shared core: the host calls paint and the mouse, focus and visibility
 * methods, and the core reaches back through the surface overrides. Without a site, these fall
 * back to a stored size placed at the origin, the application font, or no window.
 */
#include "Controls/HyperLink/hyperlink_windowless.h"

#include "Controls/HyperLink/hyperlink_painting.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace tarn::hyperlink {

QFont WindowlessSite::ambientFont() const
{
    const QWidget* window = containerWindow();
    return window ? window->font() : QApplication::font();
}

// The core is built with this object as its surface and set to the new-control defaults at once.
HyperLinkWindowless::HyperLinkWindowless(WindowlessSite* site, QObject* parent) : QObject(parent), site_(site)
{
    core_ = new HyperLinkCore(*this, this);
    core_->InitProperties();
}

HyperLinkWindowless::~HyperLinkWindowless()
{
    // Deleted here rather than left to QObject's child cleanup, which runs only after the surface
    // base is destroyed, so the core never outlives the surface it refers to.
    delete core_;
    core_ = nullptr;
}

void HyperLinkWindowless::SetSite(WindowlessSite* site)
{
    site_ = site;
    // A new site can bring a different rectangle and cursor target, so size and mouse icon are
    // applied again.
    core_->SizeAndCenter();
    core_->ApplyMouseIcon();
}

void HyperLinkWindowless::paint(QPainter& painter, const QPalette& palette) const
{
    paintHyperLink(painter, hitRect(), *core_, palette, FocusBackground::None);
}

void HyperLinkWindowless::mousePress(const QPoint& point, Qt::MouseButton button)
{
    pressed_ = button == Qt::LeftButton && hitRect().contains(point);
}

void HyperLinkWindowless::mouseRelease(const QPoint& point, Qt::MouseButton button)
{
    // A click needs a left press and a left release both inside the rectangle; any release clears
    // the press.
    const bool click = pressed_ && button == Qt::LeftButton && hitRect().contains(point);
    pressed_ = false;
    if (click)
        core_->OpenURL();
}

QSize HyperLinkWindowless::surfaceSize() const
{
    return site_ ? site_->positionRect().size() : unsitedSize_;
}

void HyperLinkWindowless::resizeSurface(const QSize& size)
{
    if (!site_) {
        unsitedSize_ = size;
        return;
    }
    const QRect old = site_->positionRect();
    // Resizing to the same size neither moves anything nor repaints.
    if (old.size() == size)
        return;
    site_->setPositionRect(QRect(old.topLeft(), size));
    // The union covers both the old and the new area, so shrinking also repaints the pixels left
    // behind; the top-left stays where it was.
    site_->invalidateRect(old.united(site_->positionRect()));
}

void HyperLinkWindowless::repaintSurface()
{
    if (site_)
        site_->invalidateRect(site_->positionRect());
}

QWidget* HyperLinkWindowless::hitTestWindow() const
{
    return site_ ? site_->containerWindow() : nullptr;
}

QRect HyperLinkWindowless::hitRect() const
{
    return site_ ? site_->positionRect() : QRect(QPoint(0, 0), unsitedSize_);
}

std::optional<bool> HyperLinkWindowless::ambientUserMode() const
{
    return site_ ? site_->ambientUserMode() : std::nullopt;
}

QFont HyperLinkWindowless::ambientFont() const
{
    return site_ ? site_->ambientFont() : QApplication::font();
}

void HyperLinkWindowless::applyCursor(const QCursor& cursor)
{
    if (site_)
        site_->setControlCursor(cursor);
}

QWidget* HyperLinkWindowless::ownerWindow() const
{
    return hitTestWindow();
}

double HyperLinkWindowless::dotsPerInchX() const
{
    if (const QWidget* window = hitTestWindow())
        return window->logicalDpiX();
    // Without a container window the primary screen's resolution is used, and 96 when there is no
    // screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

double HyperLinkWindowless::dotsPerInchY() const
{
    if (const QWidget* window = hitTestWindow())
        return window->logicalDpiY();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

} // namespace tarn::hyperlink
