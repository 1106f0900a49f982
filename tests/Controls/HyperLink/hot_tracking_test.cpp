/*
 * Tests hot tracking on a bare core wired to fakes, where nothing happens until the test fires the
 * fake ticker by hand. On each tick the core samples the fake cursor, decides whether it is hot,
 * and raises MouseEnter or MouseLeave only when that state changes; in Normal mode it also
 * switches its look to the hot properties. Tracked builds a shown core with different normal and
 * hot captions and records its events in order. Each test moves the cursor, ticks, and then reads
 * isHot, the appearance and the event list, or checks whether the ticker is active after show,
 * hide, mode and design-mode changes.
 */
#include "tests/Controls/HyperLink/hyperlink_fakes.h"

#include <gtest/gtest.h>

namespace tarn::hyperlink {
namespace {

using testing::CoreOnFakes;

// A shown control with distinct normal and hot looks, and a record of its events.
struct Tracked : CoreOnFakes {
    // Receives "enter" and "leave" in the order the signals fire, so tests can check both the
    // count and the sequence.
    QStringList events;

    // userMode becomes the fake surface's ambient user mode; nullopt stands for a container that
    // gives no answer.
    explicit Tracked(qint32 hotTracking, std::optional<bool> userMode = std::nullopt) : CoreOnFakes(userMode)
    {
        core.setCaption(QStringLiteral("Normal"));
        core.setCaptionHot(QStringLiteral("Hot"));
        core.setHotTracking(hotTracking);
        QObject::connect(&core, &HyperLinkCore::MouseEnter, [this] { events << QStringLiteral("enter"); });
        QObject::connect(&core, &HyperLinkCore::MouseLeave, [this] { events << QStringLiteral("leave"); });
        // onShow runs after the captions and mode are set, so the ticker is already on or off for
        // the chosen mode when a test first reads it.
        core.onShow();
    }
    testing::FakeTicker& ticker() { return *fakes.ticker; }
    testing::FakeCursor& cursor() { return *fakes.cursor; }
    QString shownCaption() const { return core.appearance().labelCaption; }
};

// One hot-tracking mode, whether the ticker runs once the control is shown, and whether going hot
// changes the caption and fore colour.
struct ModeRow {
    qint32 hotTracking;
    bool timerRuns;
    bool lookChanges;
};

TEST(HotTracking, EnterAndLeavePerMode)
{
    // Only None stops the ticker. Out-of-range values such as 5 and -1 still raise events but
    // never change the look, just like EventsOnly.
    const ModeRow rows[] = {
        {celTAHotTrackingNone, false, false},
        {celTAHotTrackingNormal, true, true},
        {celTAHotTrackingEventsOnly, true, false},
        {5, true, false},  // any other number behaves like events only
        {-1, true, false},
    };
    for (const ModeRow& row : rows) {
        SCOPED_TRACE(row.hotTracking);
        Tracked link(row.hotTracking);
        EXPECT_EQ(link.ticker().active, row.timerRuns);
        // With the ticker off no tick can happen, so there is nothing further to check for that
        // mode.
        if (!row.timerRuns)
            continue;

        link.cursor().moveInside();
        // Moving the cursor changes nothing by itself; hot state is only re-evaluated when the
        // ticker fires.
        link.ticker().tick();
        EXPECT_TRUE(link.core.isHot());
        EXPECT_EQ(link.shownCaption(), row.lookChanges ? "Hot" : "Normal");
        // In the events-only rows the fore colour stays at the normal default even while the core
        // is hot.
        EXPECT_EQ(link.core.appearance().labelForeColor,
                  row.lookChanges ? HyperLinkCore::kDefaultForeColorHot : HyperLinkCore::kDefaultForeColor);

        link.cursor().moveAway();
        link.ticker().tick();
        EXPECT_FALSE(link.core.isHot());
        EXPECT_EQ(link.shownCaption(), "Normal");
        // Each row builds a fresh Tracked, so exactly one enter followed by one leave is expected
        // per row.
        EXPECT_EQ(link.events, (QStringList{QStringLiteral("enter"), QStringLiteral("leave")}));
    }
}

TEST(HotTracking, TicksWithoutChangeDoNothing)
{
    Tracked link(celTAHotTrackingNormal);
    link.cursor().moveInside({3, 3});
    link.ticker().tick();
    // The count is taken after the entering tick, so the repaint caused by going hot is left out
    // and only repaints from later ticks would show.
    const int repaints = link.surface.repaints;
    link.cursor().moveInside({40, 10});
    link.ticker().tick();
    link.ticker().tick();
    EXPECT_EQ(link.surface.repaints, repaints);
    // Moving from (3,3) to (40,10) stays inside the control, so neither tick adds an event or a
    // repaint.
    EXPECT_EQ(link.events, QStringList{QStringLiteral("enter")});
}

// Hot means the cursor is over the hit window and inside the hit rect. The fake's hit rect is
// QRect(0,0,size), so x = width-1 counts as inside and x = width does not.
TEST(HotTracking, InsideMeansOverTheOwnWindowAndWithinTheHitRect)
{
    struct Row {
        bool overHitWindow;
        QPoint pos;
        bool hot;
    };
    // probe exists only to read the size; each row below builds its own Tracked, so every row
    // starts not hot.
    Tracked probe(celTAHotTrackingNormal);
    const QSize size = probe.surface.size;
    const Row rows[] = {
        {true, {0, 0}, true},
        {true, {size.width() - 1, size.height() - 1}, true},
        {true, {size.width(), 0}, false},
        {true, {0, size.height()}, false},
        {true, {-1, 2}, false},
        {false, {2, 2}, false}, // another window lies over the control
    };
    for (const Row& row : rows) {
        Tracked link(celTAHotTrackingNormal);
        // The sample is set field by field instead of through moveInside, so rows can place the
        // cursor outside the rect or mark it as not over the hit window.
        link.cursor().state.overHitWindow = row.overHitWindow;
        link.cursor().state.clientPos = row.pos;
        link.ticker().tick();
        EXPECT_EQ(link.core.isHot(), row.hot) << row.pos.x() << "," << row.pos.y() << " over " << row.overHitWindow;
    }
}

// While the mouse is captured, a tick leaves the hot state unchanged in both directions.
TEST(HotTracking, MouseCaptureFreezesTheState)
{
    Tracked link(celTAHotTrackingNormal);
    link.cursor().state.captured = true;
    link.cursor().moveInside();
    link.ticker().tick();
    EXPECT_FALSE(link.core.isHot());

    link.cursor().state.captured = false;
    link.ticker().tick();
    EXPECT_TRUE(link.core.isHot());

    link.cursor().state.captured = true;
    link.cursor().moveAway();
    link.ticker().tick();
    // The core is still hot after moving away under capture, and no leave was raised.
    EXPECT_TRUE(link.core.isHot());
    EXPECT_EQ(link.events, QStringList{QStringLiteral("enter")});
}

// The ticker runs only while the control is shown, its mode is not None, and it is not in design
// mode; every change to any of these re-checks that rule.
TEST(HotTracking, TimerFollowsShowHideModeAndDesignMode)
{
    Tracked link(celTAHotTrackingNormal);
    EXPECT_TRUE(link.ticker().active);
    link.core.onHide();
    EXPECT_FALSE(link.ticker().active);
    link.core.setHotTracking(celTAHotTrackingEventsOnly);
    EXPECT_FALSE(link.ticker().active) << "a hidden control does not track";
    link.core.onShow();
    EXPECT_TRUE(link.ticker().active);
    link.core.setHotTracking(celTAHotTrackingNone);
    EXPECT_FALSE(link.ticker().active);
    link.core.setHotTracking(celTAHotTrackingNormal);
    EXPECT_TRUE(link.ticker().active);

    // An ambient user mode of false means design mode, where no mode change starts the ticker.
    Tracked designed(celTAHotTrackingNormal, /*userMode=*/false);
    EXPECT_TRUE(designed.core.isDesignMode());
    EXPECT_FALSE(designed.ticker().active);
    designed.core.setHotTracking(celTAHotTrackingEventsOnly);
    EXPECT_FALSE(designed.ticker().active);

    // When the container gives no answer the core assumes user mode, so tracking starts as usual.
    Tracked unknown(celTAHotTrackingNormal, std::nullopt);
    EXPECT_FALSE(unknown.core.isDesignMode()) << "a container that cannot say leaves user mode";
    EXPECT_TRUE(unknown.ticker().active);
}

TEST(HotTracking, LeavingNormalModeKeepsTheHotLookUntilItIsApplied)
{
    Tracked link(celTAHotTrackingNormal);
    link.cursor().moveInside();
    link.ticker().tick();
    ASSERT_EQ(link.shownCaption(), "Hot");

    // Switching the mode does not re-apply the look on its own, so the hot caption stays on
    // screen.
    link.core.setHotTracking(celTAHotTrackingEventsOnly);
    EXPECT_EQ(link.shownCaption(), "Hot");
    link.core.setForeColor(0x00123456u); // any change that applies the look
    EXPECT_EQ(link.shownCaption(), "Normal");
}

TEST(HotTracking, HotLookUsesEveryHotProperty)
{
    // Checks that the hot look replaces font, back colour, fore colour and picture all at once,
    // not just the caption.
    Tracked link(celTAHotTrackingNormal);
    QFont bold = link.core.Font()->font();
    bold.setBold(true);
    link.core.setFontHot(FontObject::create(bold));
    link.core.setBackColorHot(0x00ABCDEFu);
    link.cursor().moveInside();
    link.ticker().tick();
    const Appearance& look = link.core.appearance();
    EXPECT_TRUE(look.labelFont.bold());
    EXPECT_EQ(look.labelBackColor, 0x00ABCDEFu);
    // The hot back colour is applied to both the label and the surface behind it.
    EXPECT_EQ(look.surfaceBackColor, 0x00ABCDEFu);
    EXPECT_EQ(look.labelForeColor, HyperLinkCore::kDefaultForeColorHot);

    QImage normal(8, 8, QImage::Format_RGB32);
    normal.fill(Qt::red);
    QImage hot(8, 8, QImage::Format_RGB32);
    hot.fill(Qt::green);
    link.core.setPicture(normal);
    link.core.setPictureHot(hot);
    // The core is still hot from the tick above, so switching to the image style shows the hot
    // picture and hides the label.
    link.core.setStyle(celTAStyleImage);
    EXPECT_EQ(link.core.appearance().picture, hot);
    EXPECT_TRUE(link.core.appearance().pictureVisible);
    EXPECT_FALSE(link.core.appearance().labelVisible);
}

} // namespace
} // namespace tarn::hyperlink
