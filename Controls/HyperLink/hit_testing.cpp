/*
 * Supplies the real cursor probe and a 50-millisecond QTimer tick source behind the interfaces the
 * hot-tracking code polls.
 */
#include "Controls/HyperLink/hit_testing.h"

#include <QApplication>
#include <QCursor>
#include <QTimer>
#include <QWidget>

namespace tarn::hyperlink {

CursorSample ScreenCursorProbe::sample(const QWidget* hitWindow) const
{
    CursorSample s;
    // Any mouse grabber or any held button counts as captured.
    s.captured = QWidget::mouseGrabber() != nullptr || QGuiApplication::mouseButtons() != Qt::NoButton;
    // With no window only captured is filled; the other fields keep their defaults.
    if (!hitWindow)
        return s;
    const QPoint global = QCursor::pos();
    s.overHitWindow = QApplication::widgetAt(global) == hitWindow;
    s.clientPos = hitWindow->mapFromGlobal(global);
    return s;
}

TimerTickSource::TimerTickSource() : timer_(std::make_unique<QTimer>())
{
    timer_->setInterval(kIntervalMs);
    // The timer is owned by this object, so the connection cannot outlive the captured pointer.
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { fire(); });
}

TimerTickSource::~TimerTickSource() = default;

void TimerTickSource::setActive(bool active)
{
    if (active)
        timer_->start();
    else
        timer_->stop();
}

bool TimerTickSource::isActive() const
{
    return timer_->isActive();
}

} // namespace tarn::hyperlink
