#pragma once
// Stand-ins for what a hyperlink core talks to: its surface, the cursor, the hot-tracking
// timer and the thing that opens addresses.
#include "Controls/HyperLink/hit_testing.h"
#include "Controls/HyperLink/hyperlink_core.h"
#include "Controls/HyperLink/hyperlink_surface.h"
#include "Controls/HyperLink/url_opening.h"

#include <QApplication>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <ostream>

// Readable QStrings in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace tarn::hyperlink::testing {

class FakeSurface : public HyperLinkSurface {
public:
    QSize size = HyperLinkCore::kDesignSize;
    int repaints = 0;
    int resizes = 0;
    std::optional<bool> userMode;
    QFont font = QApplication::font();
    QCursor cursor;
    double dpi = 96.0;

    QSize surfaceSize() const override { return size; }
    void resizeSurface(const QSize& s) override
    {
        size = s;
        ++resizes;
    }
    void repaintSurface() override { ++repaints; }
    QWidget* hitTestWindow() const override { return nullptr; }
    QRect hitRect() const override { return QRect(QPoint(0, 0), size); }
    std::optional<bool> ambientUserMode() const override { return userMode; }
    QFont ambientFont() const override { return font; }
    void applyCursor(const QCursor& c) override { cursor = c; }
    QWidget* ownerWindow() const override { return nullptr; }
    double dotsPerInchX() const override { return dpi; }
    double dotsPerInchY() const override { return dpi; }
};

// A cursor the test moves by hand.
class FakeCursor : public CursorProbe {
public:
    CursorSample state;
    CursorSample sample(const QWidget*) const override { return state; }

    void moveInside(QPoint p = {5, 5})
    {
        state.overHitWindow = true;
        state.clientPos = p;
    }
    void moveAway() { state.overHitWindow = false; }
};

// A timer that ticks only when the test says so.
class FakeTicker : public TickSource {
public:
    bool active = false;
    void setActive(bool a) override { active = a; }
    bool isActive() const override { return active; }
    void tick() const { fire(); }
};

class RecordingOpener : public UrlOpener {
public:
    QList<QUrl> opened;
    void open(const QUrl& url) override { opened << url; }
};

// Wires fakes into any core (a bare one, or the core of a real control).
struct CoreFakes {
    std::shared_ptr<FakeCursor> cursor = std::make_shared<FakeCursor>();
    FakeTicker* ticker = nullptr;
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();

    void install(HyperLinkCore& core)
    {
        auto t = std::make_unique<FakeTicker>();
        ticker = t.get();
        core.setTickSource(std::move(t));
        core.setCursorProbe(cursor);
        core.setUrlOpener(opener);
    }
};

// A bare core on a fake surface, freshly initialised.
struct CoreOnFakes {
    FakeSurface surface;
    HyperLinkCore core{surface};
    CoreFakes fakes;
    QStringList notices;

    explicit CoreOnFakes(std::optional<bool> userMode = std::nullopt)
    {
        surface.userMode = userMode;
        fakes.install(core);
        core.InitProperties();
        QObject::connect(&core, &HyperLinkCore::propertyChanged, [this](const QString& n) { notices << n; });
    }
};

} // namespace tarn::hyperlink::testing
