/*
 * Tests the core's auto-size rule on fake surfaces. With auto size on, the surface takes the
 * larger width and the larger height of the normal and hot looks, plus one pixel per side. A text
 * look is measured with its own font, and an empty caption is measured as "X". An image look is
 * measured by its picture at that picture's own resolution. It also checks that turning auto size
 * off keeps the size and centres the content, that an echoed resize does not recurse, and the
 * himetric size conversions.
 */
#include "Controls/HyperLink/picture_size.h"
#include "tests/Controls/HyperLink/hyperlink_fakes.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace tarn::hyperlink {
namespace {

using testing::CoreOnFakes;

QFont sized(int points)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(points);
    return f;
}

QImage pictureAt(int w, int h, int dotsPerInch)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // Resolution is stored per metre: 96 dpi gives 96 / 0.0254 ≈ 3779.53, rounded to 3780; 192 dpi
    // gives about 7559.06, so 7559.
    const int dotsPerMetre = int(std::lround(dotsPerInch / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    return image;
}

QSize textExtent(const QString& text, const QFont& font)
{
    return QFontMetrics(font).size(0, text);
}

QSize plusBorder(QSize a, QSize b)
{
    // Width and height are maxed separately, so each may come from a different look; the 2 is one
    // border pixel on each side.
    return QSize(std::max(a.width(), b.width()) + 2, std::max(a.height(), b.height()) + 2);
}

struct SizeRow {
    const char* what;
    qint32 style;
    QString caption;
    QString captionHot;
    QFont font;
    QFont fontHot;
    QImage picture;
    QImage pictureHot;
    QSize expected;
};

TEST(AutoSize, SizesToTheLargerOfBothLooksPlusABorder)
{
    const QFont small = sized(9);
    const QFont large = sized(20);
    const QString longText = QStringLiteral("A rather long caption");
    // Worked row: a 40 by 20 picture at 192 dpi is 20 by 10 at screen resolution, plus the border
    // gives 22 by 12; the image rows ignore captions and fonts.
    const SizeRow rows[] = {
        {"empty captions measure an X", celTAStyleText, {}, {}, small, small, {}, {},
         plusBorder(textExtent(QStringLiteral("X"), small), textExtent(QStringLiteral("X"), small))},
        {"the wider normal caption wins", celTAStyleText, longText, QStringLiteral("Go"), small, small, {}, {},
         plusBorder(textExtent(longText, small), textExtent(QStringLiteral("Go"), small))},
        {"the larger hot font wins", celTAStyleText, QStringLiteral("Go"), QStringLiteral("Go"), small, large, {}, {},
         plusBorder(textExtent(QStringLiteral("Go"), small), textExtent(QStringLiteral("Go"), large))},
        {"width from one look, height from the other", celTAStyleText, longText, QStringLiteral("x"), small, large,
         {}, {}, plusBorder(textExtent(longText, small), textExtent(QStringLiteral("x"), large))},
        {"an empty hot caption measures an X", celTAStyleText, QStringLiteral("i"), {}, small, large, {}, {},
         plusBorder(textExtent(QStringLiteral("i"), small), textExtent(QStringLiteral("X"), large))},
        {"two lines are two lines high", celTAStyleText, QStringLiteral("one\ntwo"), QStringLiteral("one"), small,
         small, {}, {}, plusBorder(textExtent(QStringLiteral("one\ntwo"), small), textExtent(QStringLiteral("one"), small))},
        {"ampersands count as characters", celTAStyleText, QStringLiteral("R&&D"), QStringLiteral("R&&D"), small,
         small, {}, {}, plusBorder(textExtent(QStringLiteral("R&&D"), small), textExtent(QStringLiteral("R&&D"), small))},
        {"image style without pictures", celTAStyleImage, longText, longText, large, large, {}, {}, QSize(12, 12)},
        {"a picture at screen resolution", celTAStyleImage, {}, {}, small, small, pictureAt(40, 20, 96), {},
         QSize(42, 22)},
        {"the larger of both pictures", celTAStyleImage, {}, {}, small, small, pictureAt(40, 20, 96),
         pictureAt(16, 50, 96), QSize(42, 52)},
        {"a picture at twice the resolution is half the size", celTAStyleImage, {}, {}, small, small,
         pictureAt(40, 20, 192), {}, QSize(22, 12)},
        {"any style but text shows pictures", 7, longText, longText, small, small, pictureAt(30, 30, 96), {},
         QSize(32, 32)},
    };
    // Each row gets fresh fakes so no size carries over; the size is read straight after the
    // setters with no event loop, so the sizing must happen synchronously inside them.
    for (const SizeRow& row : rows) {
        CoreOnFakes link;
        HyperLinkCore& core = link.core;
        core.setCaption(row.caption);
        core.setCaptionHot(row.captionHot);
        core.setFont(FontObject::create(row.font));
        core.setFontHot(FontObject::create(row.fontHot));
        core.setPicture(row.picture);
        core.setPictureHot(row.pictureHot);
        core.setStyle(row.style);
        EXPECT_EQ(link.surface.size, row.expected) << row.what;
    }
}

TEST(AutoSize, OffLeavesTheSizeAndCentresTheContent)
{
    CoreOnFakes link;
    link.core.setAutoSize(false);
    link.surface.size = QSize(201, 61);
    link.core.setCaption(QStringLiteral("Go"));
    EXPECT_EQ(link.surface.size, QSize(201, 61));
    const QSize text = captionSize(QStringLiteral("Go"), link.core.Font()->font());
    const QRectF label = link.core.layout().label;
    // The expected left edge is kept as a fraction, not rounded: an odd leftover width gives x.5.
    EXPECT_DOUBLE_EQ(label.left(), (201 - text.width()) / 2.0) << "fractions are kept";
    EXPECT_DOUBLE_EQ(label.top(), (61 - text.height()) / 2.0);
    EXPECT_EQ(label.size(), QSizeF(text));

    link.core.setPicture(pictureAt(20, 10, 96));
    link.core.setStyle(celTAStyleImage);
    // Centred in 201 by 61: (201 − 20) / 2 = 90.5 and (61 − 10) / 2 = 25.5.
    EXPECT_EQ(link.core.layout().picture, QRectF(90.5, 25.5, 20, 10));
}

TEST(AutoSize, TurningItOnSizesAtOnce)
{
    CoreOnFakes link;
    link.core.setAutoSize(false);
    link.surface.size = QSize(300, 60);
    link.core.setStyle(celTAStyleImage);
    EXPECT_EQ(link.surface.size, QSize(300, 60));
    link.core.setAutoSize(true);
    // Image style with no picture: switching auto size back on applies the 12 by 12 size at once,
    // with no other setter called.
    EXPECT_EQ(link.surface.size, QSize(12, 12));
}

TEST(AutoSize, ResizeHandlerDoesNotRecurse)
{
    // A surface whose resize reports straight back, as a window does.
    struct EchoingSurface : testing::FakeSurface {
        HyperLinkCore* core = nullptr;
        int depth = 0;
        int deepest = 0;
        // Calls onResize again from inside the resize, as a window's resize event would; the depth
        // limit of 10 only stops a runaway loop, and deepest staying 1 shows the core skipped the
        // nested call.
        void resizeSurface(const QSize& s) override
        {
            FakeSurface::resizeSurface(s);
            ++depth;
            deepest = std::max(deepest, depth);
            if (core && depth < 10)
                core->onResize();
            --depth;
        }
    } surface;
    HyperLinkCore core(surface);
    surface.core = &core;
    core.onResize();
    EXPECT_EQ(surface.deepest, 1);
}

TEST(PictureSize, HimetricRoundTrip)
{
    struct Row {
        QSize pixels;
        int dotsPerInch;
        QSize himetric;
        QSize at96;
    };
    // Himetric is hundredths of a millimetre: 96 px at 96 dpi is one inch, 2540; 1 px at 96 dpi is
    // 26.46, rounded to 26; 10 px at 72 dpi is 352.8, so 353, and at 96 dpi 10 × 96 / 72 ≈ 13.3,
    // so 13.
    const Row rows[] = {
        {QSize(96, 48), 96, QSize(2540, 1270), QSize(96, 48)},
        {QSize(1, 1), 96, QSize(26, 26), QSize(1, 1)},
        {QSize(300, 150), 300, QSize(2540, 1270), QSize(96, 48)},
        {QSize(10, 10), 72, QSize(353, 353), QSize(13, 13)},
    };
    for (const Row& row : rows) {
        const QImage image = pictureAt(row.pixels.width(), row.pixels.height(), row.dotsPerInch);
        EXPECT_EQ(pictureSizeHimetric(image), row.himetric) << row.dotsPerInch;
        EXPECT_EQ(pictureSizeInPixels(image, 96, 96), row.at96) << row.dotsPerInch;
    }
    // A null image gives an empty size.
    EXPECT_TRUE(pictureSizeInPixels(QImage(), 96, 96).isEmpty());
}

} // namespace
} // namespace tarn::hyperlink
