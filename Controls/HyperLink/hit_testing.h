#pragma once
// What the hot-tracking timer looks at on every tick, and the timer itself. Both stand behind
// small interfaces so that a test can move a fake cursor and fire ticks by hand.
#include <QPoint>
#include <functional>
#include <memory>

class QTimer;
class QWidget;

namespace tarn::hyperlink {

struct CursorSample {
    bool captured = false;      // some window holds the mouse (a button is down somewhere)
    bool overHitWindow = false; // the topmost window under the cursor is the one asked about
    QPoint clientPos;           // the cursor in that window's client coordinates
};

class CursorProbe {
public:
    virtual ~CursorProbe() = default;
    virtual CursorSample sample(const QWidget* hitWindow) const = 0;
};

// Reads the real cursor and the application's widgets.
class ScreenCursorProbe : public CursorProbe {
public:
    CursorSample sample(const QWidget* hitWindow) const override;
};

class TickSource {
public:
    virtual ~TickSource() = default;
    virtual void setActive(bool active) = 0;
    virtual bool isActive() const = 0;
    void setHandler(std::function<void()> handler) { handler_ = std::move(handler); }

protected:
    void fire() const
    {
        if (handler_)
            handler_();
    }

private:
    std::function<void()> handler_;
};

class TimerTickSource : public TickSource {
public:
    static constexpr int kIntervalMs = 50;
    TimerTickSource();
    ~TimerTickSource() override;
    void setActive(bool active) override;
    bool isActive() const override;

private:
    std::unique_ptr<QTimer> timer_;
};

} // namespace tarn::hyperlink
