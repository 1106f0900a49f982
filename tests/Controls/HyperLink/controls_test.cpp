/*
 * Tests the core in its two hosts: the windowed HyperLinkControl with a native window of its own,
 * and a windowless control drawn by a WindowlessHost inside a position rectangle. Covers sizing of
 * the widget or of the place, and the ambient font and user mode read from the parent. It also
 * covers which mouse sequences open the URL, the cursor, focus drawing, and the hot state that a
 * timer derives from the real cursor and the widget stack.
 */
#include "Controls/HyperLink/hyperlink_control.h"
#include "tests/Controls/HyperLink/hyperlink_fakes.h"
#include "tests/Controls/HyperLink/windowless_host.h"

#include <QCursor>
#include <QTest>
#include <gtest/gtest.h>

namespace tarn::hyperlink {
namespace {

using testing::CoreFakes;
using testing::WindowlessHost;

// An OLE colour keeps red in its lowest byte, so this value is pure red.
constexpr OleColor kRed = 0x000000FFu;

TEST(WindowedControl, HasANativeWindowOfItsOwn)
{
    HyperLinkControl control;
    EXPECT_TRUE(control.testAttribute(Qt::WA_NativeWindow));
    EXPECT_NE(control.hWnd(), 0u);
    EXPECT_EQ(control.hWnd(), quintptr(control.winId()));
    // The same native id is also published as a dynamic property for hosts that ask by name.
    EXPECT_EQ(control.property("hWnd").value<quintptr>(), control.hWnd());
}

TEST(WindowedControl, SizesItsWidgetToTheCaption)
{
    HyperLinkControl control;
    control.core().setCaption(QStringLiteral("Support pages"));
    control.core().setCaptionHot(QStringLiteral("x"));
    const QSize text = captionSize(QStringLiteral("Support pages"), control.core().Font()->font());
    // Only the normal caption is large here, so the widget is its text size plus one pixel per
    // side, and the label starts at (1, 1).
    EXPECT_EQ(control.size(), text + QSize(2, 2));
    EXPECT_EQ(control.core().layout().label.topLeft(), QPointF(1, 1));
}

TEST(WindowedControl, TakesTheContainersAmbientFontAndUserMode)
{
    struct Row {
        QVariant userMode;
        bool designMode;
        bool tracksWhenShown;
    };
    // UserMode false means design mode, which never starts the hit-test timer; a missing UserMode,
    // or one that is not a Boolean, counts as user mode.
    const Row rows[] = {
        {QVariant(), false, true},
        {QVariant(true), false, true},
        {QVariant(false), true, false},
        {QVariant(QStringLiteral("no")), false, true}, // an answer that is no Boolean is no answer
    };
    for (const Row& row : rows) {
        QWidget form;
        QFont font(QStringLiteral("DejaVu Serif"), 15);
        form.setFont(font);
        if (row.userMode.isValid())
            form.setProperty("UserMode", row.userMode);
        auto* control = new HyperLinkControl(&form);
        // The control is created after the form's font is set, so it picks up the ambient font
        // while being built.
        EXPECT_EQ(control->core().Font()->font(), form.font());
        EXPECT_EQ(control->core().isDesignMode(), row.designMode) << row.userMode.toString().toStdString();
        form.show();
        EXPECT_TRUE(control->core().isShown());
        EXPECT_EQ(control->core().hitTestTimerActive(), row.tracksWhenShown);
        form.hide();
        // Hiding stops the timer in every row.
        EXPECT_FALSE(control->core().hitTestTimerActive());
    }
}

TEST(WindowedControl, LeftClickOnTheControlOpensTheUrl)
{
    struct Row {
        const char* what;
        Qt::MouseButton button;
        QPoint press;
        QPoint release;
        bool opens;
    };
    // A left press and release both inside the control count, even at different points; a release
    // outside or another button opens nothing.
    const Row rows[] = {
        {"click inside", Qt::LeftButton, {3, 3}, {3, 3}, true},
        {"release elsewhere inside", Qt::LeftButton, {1, 1}, {8, 4}, true},
        {"release outside", Qt::LeftButton, {3, 3}, {-4, 3}, false},
        {"right button", Qt::RightButton, {3, 3}, {3, 3}, false},
    };
    for (const Row& row : rows) {
        HyperLinkControl control;
        CoreFakes fakes;
        fakes.install(control.core());
        int clicks = 0;
        QObject::connect(&control.core(), &HyperLinkCore::Click, [&clicks](bool&) { ++clicks; });
        control.show();
        QTest::mousePress(&control, row.button, {}, row.press);
        QTest::mouseRelease(&control, row.button, {}, row.release);
        EXPECT_EQ(clicks, row.opens ? 1 : 0) << row.what;
        EXPECT_EQ(fakes.opener->opened.size(), row.opens ? 1 : 0) << row.what;
    }
}

TEST(WindowedControl, CursorIsTheHandOrTheMouseIcon)
{
    HyperLinkControl control;
    EXPECT_EQ(control.cursor().shape(), Qt::PointingHandCursor);
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::black);
    control.core().setMouseIcon(icon);
    // A mouse icon replaces the hand with a bitmap cursor.
    EXPECT_EQ(control.cursor().shape(), Qt::BitmapCursor);
}

// The colour at a point of what a widget draws.
QColor pixelAt(QWidget& widget, QPoint p)
{
    return widget.grab().toImage().pixelColor(p);
}

TEST(FocusDrawing, WindowedClearsToButtonFaceWindowlessKeepsItsBackColour)
{
    HyperLinkControl windowed;
    windowed.core().setAutoSize(false);
    windowed.resize(200, 60);
    windowed.core().setBackColor(kRed);
    const QColor buttonFace = toQColor(kButtonFace, windowed.palette());
    // Red and the button face must differ, or the checks below could not tell the focus look from
    // the back colour.
    ASSERT_NE(buttonFace.rgb(), QColor(Qt::red).rgb());

    EXPECT_EQ(pixelAt(windowed, {4, 4}).rgb(), QColor(Qt::red).rgb());
    windowed.core().onGotFocus();
    EXPECT_EQ(pixelAt(windowed, {4, 4}).rgb(), buttonFace.rgb());
    EXPECT_NE(pixelAt(windowed, {0, 0}).rgb(), buttonFace.rgb()) << "the dotted rectangle starts at the corner";
    windowed.core().setDrawFocus(false);
    EXPECT_EQ(pixelAt(windowed, {4, 4}).rgb(), QColor(Qt::red).rgb());

    WindowlessHost host(QRect(20, 20, 200, 60));
    host.control.core().setAutoSize(false);
    host.control.core().setBackColor(kRed);
    host.control.focusIn();
    // The windowless place starts at (20, 20) in host coordinates: (24, 24) keeps red, (20, 20)
    // lies on the focus rectangle, and (19, 19) is outside, where the host's white shows.
    EXPECT_EQ(pixelAt(host, {24, 24}).rgb(), QColor(Qt::red).rgb());
    EXPECT_NE(pixelAt(host, {20, 20}).rgb(), QColor(Qt::red).rgb()) << "the rectangle is drawn";
    EXPECT_EQ(pixelAt(host, {19, 19}).rgb(), QColor(Qt::white).rgb()) << "nothing outside its place";
}

TEST(WindowlessControl, SizesItsPlaceAndKeepsTheCorner)
{
    WindowlessHost host(QRect(30, 40, 300, 60));
    host.control.core().setCaption(QStringLiteral("Go"));
    host.control.core().setCaptionHot(QStringLiteral("Go"));
    const QSize text = captionSize(QStringLiteral("Go"), host.control.core().Font()->font());
    // The place keeps its top-left corner at (30, 40); only its size follows the caption.
    EXPECT_EQ(host.positionRect(), QRect(QPoint(30, 40), text + QSize(2, 2)));
    EXPECT_EQ(host.control.core().GetHitRect(), host.positionRect());
    EXPECT_EQ(host.control.hitTest(QPoint(-100, -100)), 3);
}

TEST(WindowlessControl, HostForwardedClicksInsideItsPlaceOpenTheUrl)
{
    WindowlessHost host(QRect(30, 40, 300, 60));
    CoreFakes fakes;
    fakes.install(host.control.core());
    host.show();
    const QPoint inside = host.positionRect().center();
    QTest::mouseClick(&host, Qt::LeftButton, {}, inside);
    EXPECT_EQ(fakes.opener->opened.size(), 1);
    // (5, 5) lies outside the place, which starts at (30, 40).
    QTest::mouseClick(&host, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(fakes.opener->opened.size(), 1) << "a click beside the control is the host's";
}

TEST(WindowlessControl, InDesignModeNeverTracks)
{
    WindowlessHost host(QRect(0, 0, 100, 20), /*userMode=*/false);
    host.show();
    EXPECT_TRUE(host.control.core().isDesignMode());
    EXPECT_FALSE(host.control.core().hitTestTimerActive());
}

// The real cursor and widget stack decide the hot state.
TEST(RealCursor, OverlappingWindowHidesTheWindowlessControl)
{
    WindowlessHost host(QRect(10, 10, 200, 40));
    host.control.core().setAutoSize(false);
    auto* cover = new QWidget(&host);
    // The control spans x 10 to 210 in host coordinates and the cover starts at 110, so (40, 20)
    // is over the open part and (150, 20) over the cover.
    cover->setGeometry(110, 0, 200, 100); // covers the right half of the control
    host.move(50, 50);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    HyperLinkCore& core = host.control.core();

    QCursor::setPos(host.mapToGlobal(QPoint(40, 20)));
    // Ticked by hand after each cursor move, so the result does not wait on the timer.
    core.hitTestTick();
    EXPECT_TRUE(core.isHot()) << "over the uncovered part";
    QCursor::setPos(host.mapToGlobal(QPoint(150, 20)));
    core.hitTestTick();
    EXPECT_FALSE(core.isHot()) << "over the window that lies on top";
    QCursor::setPos(host.mapToGlobal(QPoint(5, 5)));
    core.hitTestTick();
    EXPECT_FALSE(core.isHot()) << "over the host beside the control";
}

TEST(RealCursor, TimerMakesTheWindowedControlHot)
{
    HyperLinkControl control;
    control.core().setCaptionHot(QStringLiteral("Hot caption"));
    control.move(100, 100);
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    ASSERT_TRUE(control.core().hitTestTimerActive());
    QCursor::setPos(control.mapToGlobal(QPoint(2, 2)));
    // Here the running timer must notice the cursor by itself; the wait allows up to ten seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return control.core().isHot(); }, 10000));
    // While hot, the label shows the hot caption.
    EXPECT_EQ(control.core().appearance().labelCaption, QStringLiteral("Hot caption"));
    QCursor::setPos(control.mapToGlobal(QPoint(-20, -20)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !control.core().isHot(); }, 10000));
}

} // namespace
} // namespace tarn::hyperlink
