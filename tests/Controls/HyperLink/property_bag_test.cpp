/*
 * Tests how a core saves its properties to a PropertyBag and loads them back. WriteProperties
 * stores only values that differ from their defaults, in the order of propertyKeys, and removes
 * keys whose values are back at their defaults. ReadProperties sets every property: a value is
 * taken from the bag when its key is there (in any letter case) and holds the right kind of value.
 * Otherwise the default is used, and for fonts that default is the surface's ambient font. The
 * number readers also accept or reject values by their 32-bit range.
 */
#include "Controls/HyperLink/property_bag.h"
#include "tests/Controls/HyperLink/hyperlink_fakes.h"

#include <gtest/gtest.h>

namespace tarn::hyperlink {
namespace {

using testing::CoreOnFakes;

// Solid-colour images, so the round trip can compare images by their pixels.
QImage filledImage(int w, int h, QColor c)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(c);
    return image;
}

// Gives every property a value other than its default.
void setEverything(HyperLinkCore& core)
{
    core.setAutoSize(false);
    core.setBackColor(0x00102030u);
    // A system colour number, so a colour stored with the 0x80 high byte also has to survive the
    // round trip.
    core.setBackColorHot(0x80000005u);
    core.setCaption(QStringLiteral("R&D pages"));
    core.setCaptionHot(QStringLiteral("Go to R&D"));
    core.setDrawFocus(false);
    core.setForeColor(0x0000FF00u);
    core.setForeColorHot(0x00808080u);
    core.setFont(FontObject::create(QFont(QStringLiteral("DejaVu Serif"), 14)));
    QFont hot(QStringLiteral("DejaVu Sans Mono"), 11);
    hot.setItalic(true);
    core.setFontHot(FontObject::create(hot));
    // EventsOnly differs from the Normal default, so this key is also written.
    core.setHotTracking(celTAHotTrackingEventsOnly);
    core.setMouseIcon(filledImage(16, 16, Qt::green));
    core.setPicture(filledImage(30, 20, Qt::red));
    core.setPictureHot(filledImage(32, 24, Qt::blue));
    core.setStyle(celTAStyleImage);
    core.setURL(QStringLiteral("mailto:sales@ondrel.example"));
}

TEST(PropertyBag, NewControlWritesNothing)
{
    CoreOnFakes link;
    PropertyBag bag;
    // After InitProperties a fresh core holds only defaults, so the bag stays empty.
    link.core.WriteProperties(bag);
    EXPECT_TRUE(bag.isEmpty()) << bag.keys().join(u',').toStdString();
}

TEST(PropertyBag, RoundTripKeepsEveryPropertyInKeyOrder)
{
    CoreOnFakes source;
    setEverything(source.core);
    PropertyBag bag;
    source.core.WriteProperties(bag);
    // Equality with propertyKeys proves that every property was written, and in that order.
    EXPECT_EQ(bag.keys(), HyperLinkCore::propertyKeys());

    CoreOnFakes target;
    // target is a separately built core, so every value it ends up with must come from the bag.
    target.core.ReadProperties(bag);
    const HyperLinkCore& a = source.core;
    const HyperLinkCore& b = target.core;
    EXPECT_EQ(b.AutoSize(), a.AutoSize());
    EXPECT_EQ(b.BackColor(), a.BackColor());
    EXPECT_EQ(b.BackColorHot(), a.BackColorHot());
    EXPECT_EQ(b.Caption(), a.Caption());
    EXPECT_EQ(b.CaptionHot(), a.CaptionHot());
    EXPECT_EQ(b.DrawFocus(), a.DrawFocus());
    EXPECT_EQ(b.ForeColor(), a.ForeColor());
    EXPECT_EQ(b.ForeColorHot(), a.ForeColorHot());
    EXPECT_EQ(b.Font()->font(), a.Font()->font());
    EXPECT_EQ(b.FontHot()->font(), a.FontHot()->font());
    EXPECT_EQ(b.HotTracking(), a.HotTracking());
    EXPECT_EQ(b.MouseIcon(), a.MouseIcon());
    EXPECT_EQ(b.Picture(), a.Picture());
    EXPECT_EQ(b.PictureHot(), a.PictureHot());
    EXPECT_EQ(b.Style(), a.Style());
    EXPECT_EQ(b.URL(), a.URL());
    // Reading gives the control fonts of its own, not the writer's objects.
    EXPECT_NE(b.Font().get(), a.Font().get());

    PropertyBag again;
    target.core.WriteProperties(again);
    // Writing again from the values that were read gives the same keys, so no value came back as
    // its default.
    EXPECT_EQ(again.keys(), bag.keys());
}

TEST(PropertyBag, WritesOnlyValuesThatDifferFromTheirDefaults)
{
    CoreOnFakes link;
    link.core.setStyle(celTAStyleImage);
    link.core.setCaption(QStringLiteral("Home"));
    // The URL is set, but to its default value, so it is still left out; the choice depends on the
    // value, not on whether a setter was called.
    link.core.setURL(HyperLinkCore::defaultURL());
    PropertyBag bag;
    link.core.WriteProperties(bag);
    EXPECT_EQ(bag.keys(), (QStringList{QStringLiteral("Caption"), QStringLiteral("Style")}));
    // Style is stored as a plain int rather than a wider or unsigned number.
    EXPECT_EQ(bag.value(QStringLiteral("Style")).typeId(), QMetaType::Int) << "enumerations are 32-bit numbers";

    // Back at its default, a property leaves the bag on the next write.
    link.core.setCaption(HyperLinkCore::defaultCaption());
    // Writing into the same bag again removes the Caption key, not just leaves it untouched.
    link.core.WriteProperties(bag);
    EXPECT_EQ(bag.keys(), QStringList{QStringLiteral("Style")});
}

TEST(PropertyBag, StoresColoursAsNumbersAndBooleansAsBooleans)
{
    CoreOnFakes link;
    link.core.setBackColor(0x80000005u);
    link.core.setDrawFocus(false);
    PropertyBag bag;
    link.core.WriteProperties(bag);
    // Colours are stored as unsigned numbers, including system colour numbers.
    EXPECT_EQ(bag.value(QStringLiteral("BackColor")).typeId(), QMetaType::UInt);
    EXPECT_EQ(bag.value(QStringLiteral("BackColor")).toUInt(), 0x80000005u);
    EXPECT_EQ(bag.value(QStringLiteral("DrawFocus")).typeId(), QMetaType::Bool);
}

TEST(PropertyBag, MissingKeysReadAsDefaultsWithTheAmbientFont)
{
    CoreOnFakes link;
    // The ambient font is changed before reading, so the expected default fonts are this one and
    // not the application font.
    link.surface.font = QFont(QStringLiteral("DejaVu Serif"), 17);
    setEverything(link.core);
    // Reading an empty bag resets every property that setEverything changed back to its default.
    link.core.ReadProperties(PropertyBag());
    EXPECT_TRUE(link.core.AutoSize());
    EXPECT_EQ(link.core.BackColor(), HyperLinkCore::kDefaultBackColor);
    EXPECT_EQ(link.core.ForeColorHot(), HyperLinkCore::kDefaultForeColorHot);
    EXPECT_EQ(link.core.Caption(), HyperLinkCore::defaultCaption());
    EXPECT_EQ(link.core.CaptionHot(), HyperLinkCore::defaultCaption());
    EXPECT_EQ(link.core.HotTracking(), celTAHotTrackingNormal);
    EXPECT_EQ(link.core.Style(), celTAStyleText);
    EXPECT_TRUE(link.core.Picture().isNull());
    EXPECT_EQ(link.core.URL(), HyperLinkCore::defaultURL());
    EXPECT_EQ(link.core.Font()->font(), link.surface.font);
    EXPECT_EQ(link.core.FontHot()->font(), link.surface.font);
}

TEST(PropertyBag, ValuesOfTheWrongKindFallBackToDefaultsAndSpareTheRest)
{
    // Each key below carries a value of the wrong kind, a value out of range, or a key in odd
    // letter case. Each bad value falls back on its own key alone, and the other keys are still
    // read.
    PropertyBag bag;
    bag.set(QStringLiteral("AutoSize"), QStringLiteral("no"));
    bag.set(QStringLiteral("BackColor"), QStringLiteral("red"));
    // 2^40 does not fit in 32 bits, so the default is used.
    bag.set(QStringLiteral("HotTracking"), qlonglong(1) << 40);
    // A fractional number is not accepted where an integer is expected.
    bag.set(QStringLiteral("Style"), 2.5);
    bag.set(QStringLiteral("Font"), 12);
    bag.set(QStringLiteral("Picture"), QStringLiteral("picture.bmp"));
    bag.set(QStringLiteral("Caption"), QStringLiteral("Still read"));
    bag.set(QStringLiteral("ForeColor"), int(0x80000012u)); // a colour handed back as a signed number
    bag.set(QStringLiteral("forecolorhot"), 0x0000FF00u);    // key names ignore case

    CoreOnFakes link;
    link.core.ReadProperties(bag);
    EXPECT_TRUE(link.core.AutoSize());
    EXPECT_EQ(link.core.BackColor(), HyperLinkCore::kDefaultBackColor);
    EXPECT_EQ(link.core.HotTracking(), HyperLinkCore::kDefaultHotTracking);
    EXPECT_EQ(link.core.Style(), HyperLinkCore::kDefaultStyle);
    EXPECT_EQ(link.core.Font()->font(), link.surface.font);
    EXPECT_TRUE(link.core.Picture().isNull());
    EXPECT_EQ(link.core.Caption(), QStringLiteral("Still read"));
    // The signed value is read back as the same 32 bits, unsigned.
    EXPECT_EQ(link.core.ForeColor(), 0x80000012u);
    EXPECT_EQ(link.core.ForeColorHot(), 0x0000FF00u);
}

TEST(PropertyBag, NumberRangesPerKind)
{
    // A stored value, followed by what readInt32 (fallback -99) and readUInt32 (fallback 99) are
    // expected to return for it.
    struct Row {
        QVariant stored;
        qint32 asInt32;
        quint32 asUInt32;
    };
    // A value outside a reader's range gives that reader's fallback. 0xFFFFFFFF is too big for
    // int32, and -2147483648 read as unsigned keeps its bits as 0x80000000. 2^32 and 2^63 fit
    // neither reader, and a bool is not taken as a number by either.
    const Row rows[] = {
        {QVariant(7), 7, 7u},
        {QVariant(-1), -1, 0xFFFFFFFFu},
        {QVariant(0xFFFFFFFFu), -99, 0xFFFFFFFFu},
        {QVariant(qlonglong(-2147483648LL)), std::numeric_limits<qint32>::min(), 0x80000000u},
        {QVariant(qlonglong(1) << 32), -99, 99u},
        {QVariant(qulonglong(1) << 63), -99, 99u},
        {QVariant(true), -99, 99u},
    };
    for (const Row& row : rows) {
        PropertyBag bag;
        bag.set(QStringLiteral("n"), row.stored);
        EXPECT_EQ(bag.readInt32(QStringLiteral("n"), -99), row.asInt32) << row.stored.toString().toStdString();
        EXPECT_EQ(bag.readUInt32(QStringLiteral("n"), 99u), row.asUInt32) << row.stored.toString().toStdString();
    }
}

} // namespace
} // namespace tarn::hyperlink
