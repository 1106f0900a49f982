/*
 * Tests how each HyperLinkCore property setter reports and applies changes, run against
 * CoreOnFakes, which records change notices in `link.notices` and counts repaints in
 * `link.surface.repaints`. A table-driven test checks two things per property. Setting the value
 * already held must either be skipped or produce a notice. Setting a new value must produce
 * exactly one notice named after the property, and repaint only if the property affects the look.
 * Further tests cover a font object shared by the normal and hot looks, refused null fonts, and
 * focus-rectangle repaints. The rest cover the mouse icon used as the cursor and access to
 * properties by name.
 */
#include "tests/Controls/HyperLink/hyperlink_fakes.h"

#include <gtest/gtest.h>
#include <functional>

namespace tarn::hyperlink {
namespace {

using testing::CoreOnFakes;

// Gives the picture and icon properties a non-null 6x6 value. Every pixel is the same colour, so
// only the image's identity and contents matter.
QImage solid(QColor c)
{
    QImage image(6, 6, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

// One property case. `notice` is the exact notice text expected. `skippedWhenEqual` says whether
// re-setting the held value must produce no notice. `appliesLook` says whether a new value must
// cause at least one repaint.
struct SetterRow {
    const char* notice;
    std::function<void(HyperLinkCore&)> setToCurrent; // the value it already holds
    std::function<void(HyperLinkCore&)> setToNew;
    bool skippedWhenEqual;
    bool appliesLook;
};

// The AutoSize and DrawFocus rows re-set the literal true, so a fresh core must hold true for
// both. The rows for Picture, PictureHot, MouseIcon, Font and FontHot expect a notice even when
// the held object is set again. Only MouseIcon, URL, AutoSize, DrawFocus and HotTracking must
// leave the surface unrepainted.
TEST(PropertySetters, NoticesAndSkipsPerProperty)
{
    const SetterRow rows[] = {
        {"AutoSize", [](auto& c) { c.setAutoSize(true); }, [](auto& c) { c.setAutoSize(false); }, true, false},
        {"BackColor", [](auto& c) { c.setBackColor(c.BackColor()); }, [](auto& c) { c.setBackColor(1); }, true, true},
        {"ForeColor", [](auto& c) { c.setForeColor(c.ForeColor()); }, [](auto& c) { c.setForeColor(1); }, true, true},
        {"BackColorHot", [](auto& c) { c.setBackColorHot(c.BackColorHot()); }, [](auto& c) { c.setBackColorHot(1); },
         true, true},
        {"ForeColorHot", [](auto& c) { c.setForeColorHot(c.ForeColorHot()); }, [](auto& c) { c.setForeColorHot(1); },
         true, true},
        {"Caption", [](auto& c) { c.setCaption(c.Caption()); }, [](auto& c) { c.setCaption(QStringLiteral("x")); },
         true, true},
        {"CaptionHot", [](auto& c) { c.setCaptionHot(c.CaptionHot()); },
         [](auto& c) { c.setCaptionHot(QStringLiteral("x")); }, true, true},
        {"Style", [](auto& c) { c.setStyle(c.Style()); }, [](auto& c) { c.setStyle(celTAStyleImage); }, true, true},
        {"URL", [](auto& c) { c.setURL(c.URL()); }, [](auto& c) { c.setURL(QStringLiteral("https://a.example/")); },
         true, false},
        {"DrawFocus", [](auto& c) { c.setDrawFocus(true); }, [](auto& c) { c.setDrawFocus(false); }, true, false},
        {"HotTracking", [](auto& c) { c.setHotTracking(c.HotTracking()); }, [](auto& c) { c.setHotTracking(0); },
         true, false},
        {"Picture", [](auto& c) { c.setPicture(c.Picture()); }, [](auto& c) { c.setPicture(solid(Qt::red)); }, false,
         true},
        {"PictureHot", [](auto& c) { c.setPictureHot(c.PictureHot()); },
         [](auto& c) { c.setPictureHot(solid(Qt::red)); }, false, true},
        {"MouseIcon", [](auto& c) { c.setMouseIcon(c.MouseIcon()); }, [](auto& c) { c.setMouseIcon(solid(Qt::red)); },
         false, false},
        {"Font", [](auto& c) { c.setFont(c.Font()); }, [](auto& c) { c.setFont(FontObject::create(QFont())); }, false,
         true},
        {"FontHot", [](auto& c) { c.setFontHot(c.FontHot()); },
         [](auto& c) { c.setFontHot(FontObject::create(QFont())); }, false, true},
    };
    for (const SetterRow& row : rows) {
        // Each row gets a fresh core, so notices and repaints from one property cannot leak into
        // the next row's expectations.
        CoreOnFakes link;
        row.setToCurrent(link.core);
        EXPECT_EQ(link.notices, row.skippedWhenEqual ? QStringList() : QStringList{QString::fromLatin1(row.notice)})
            << row.notice;

        // Clearing here means the next expectation sees only what `setToNew` caused.
        link.notices.clear();
        // The repaint count is compared as "grew or not", so a setter may repaint more than once.
        const int repaints = link.surface.repaints;
        row.setToNew(link.core);
        EXPECT_EQ(link.notices, QStringList{QString::fromLatin1(row.notice)}) << row.notice;
        EXPECT_EQ(link.surface.repaints > repaints, row.appliesLook) << row.notice;
    }
}

// The core listens to the fonts it holds. A change to one font object is reported once per role
// that holds it, Font before FontHot, for example "FontBold" then "FontHotBold".
TEST(PropertySetters, HeldFontsReportTheirAttributeChanges)
{
    CoreOnFakes link;
    const FontRef font = FontObject::create(QFont(QStringLiteral("DejaVu Sans"), 10));
    link.core.setFont(font);
    link.core.setFontHot(font); // one object may serve both looks
    link.notices.clear();

    font->setBold(true);
    EXPECT_EQ(link.notices, (QStringList{QStringLiteral("FontBold"), QStringLiteral("FontHotBold")}));
    EXPECT_TRUE(link.core.appearance().labelFont.bold());

    link.notices.clear();
    // The font is already bold here, so this setter call changes nothing and must stay silent.
    font->setBold(true);
    EXPECT_TRUE(link.notices.isEmpty()) << "no change, no notice";

    const FontRef replacement = FontObject::create(QFont(QStringLiteral("DejaVu Serif"), 12));
    link.core.setFont(replacement);
    link.notices.clear();
    // The first font is still held as FontHot, so only the hot role reports the size change.
    font->setSize(30);
    EXPECT_EQ(link.notices, QStringList{QStringLiteral("FontHotSize")}) << "the replaced font is no longer heard";
    replacement->setItalic(true);
    // `last()` is used because the size notice from the old font is still in the list.
    EXPECT_EQ(link.notices.last(), QStringLiteral("FontItalic"));
    EXPECT_TRUE(link.core.appearance().labelFont.italic());
}

// Null is rejected before any notice. Font keeps its old object, and FontHot keeps a non-null one.
TEST(PropertySetters, NullFontIsRefused)
{
    CoreOnFakes link;
    const FontRef before = link.core.Font();
    link.core.setFont(nullptr);
    link.core.setFontHot(nullptr);
    EXPECT_EQ(link.core.Font(), before);
    EXPECT_TRUE(link.core.FontHot());
    EXPECT_TRUE(link.notices.isEmpty());
}

// DrawFocus changes repaint only while the core has focus. Without focus, the rectangle state has
// nothing visible to change.
TEST(PropertySetters, DrawFocusRepaintsOnlyWhileFocused)
{
    CoreOnFakes link;
    int repaints = link.surface.repaints;
    link.core.setDrawFocus(false);
    EXPECT_EQ(link.surface.repaints, repaints);

    // DrawFocus was just set to false, so gaining focus shows no rectangle.
    link.core.onGotFocus();
    EXPECT_FALSE(link.core.showsFocusRect());
    repaints = link.surface.repaints;
    link.core.setDrawFocus(true);
    EXPECT_GT(link.surface.repaints, repaints);
    EXPECT_TRUE(link.core.showsFocusRect());
    repaints = link.surface.repaints;
    link.core.setDrawFocus(false);
    EXPECT_GT(link.surface.repaints, repaints) << "the rectangle goes away at once";
    EXPECT_FALSE(link.core.showsFocusRect());

    // Losing focus hides the rectangle even while DrawFocus is true.
    link.core.setDrawFocus(true);
    link.core.onLostFocus();
    EXPECT_FALSE(link.core.showsFocusRect());
}

// The default cursor is the pointing hand. A non-null image gives a bitmap cursor, and a null
// QImage brings the pointing hand back.
TEST(PropertySetters, MouseIconBecomesTheCursor)
{
    CoreOnFakes link;
    EXPECT_EQ(link.surface.cursor.shape(), Qt::PointingHandCursor);
    link.core.setMouseIcon(solid(Qt::blue));
    EXPECT_EQ(link.surface.cursor.shape(), Qt::BitmapCursor);
    link.core.setMouseIcon(QImage());
    EXPECT_EQ(link.surface.cursor.shape(), Qt::PointingHandCursor);
}

TEST(PropertySetters, PropertiesCanBeSetByName)
{
    CoreOnFakes link;
    struct Row {
        const char* name;
        QVariant value;
    };
    // Every value here differs from the fresh core's value, which the exact notice count at the
    // end depends on. BackColor is given as an unsigned int, so `property()` must return an equal
    // QVariant of that type.
    const Row rows[] = {
        {"AutoSize", false},       {"Caption", QStringLiteral("c")}, {"CaptionHot", QStringLiteral("h")},
        {"DrawFocus", false},      {"HotTracking", 2},                {"Style", 1},
        {"URL", QStringLiteral("https://u.example/")},               {"BackColor", 0x00010203u},
    };
    for (const Row& row : rows) {
        EXPECT_TRUE(link.core.setProperty(row.name, row.value)) << row.name;
        EXPECT_EQ(link.core.property(row.name), row.value) << row.name;
    }
    // One notice per row: the by-name path must notice exactly as the typed setters do.
    EXPECT_EQ(link.notices.size(), qsizetype(std::size(rows)));
}

} // namespace
} // namespace tarn::hyperlink
