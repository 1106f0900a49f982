/*
 * Tests translating stored OLE colour numbers into QColor. When the high byte is zero, the low
 * three bytes are red, green and blue, starting from the lowest byte. When the high byte is 0x80,
 * the low byte is an index into a table of system colours, each taken from a palette role and
 * group. Any other number, or an index with no entry, gives no colour; in that case toQColor falls
 * back to black. RGB numbers also round-trip through QColor and back, dropping alpha.
 */
#include "Controls/HyperLink/ole_color.h"

#include <gtest/gtest.h>

namespace tarn::hyperlink {
namespace {

// Every role gets its own colour so a row that maps to the wrong role shows.
QPalette distinctPalette()
{
    // Every group and role gets a colour made from a running counter, for example n = 1 gives (1,
    // 7, 13), so a number mapped to the wrong role or group reads back as a different colour.
    QPalette p;
    int n = 1;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            // NoRole is not a real role, so it is skipped.
            if (role == QPalette::NoRole)
                continue;
            p.setColor(group, QPalette::ColorRole(role), QColor(n % 256, (n * 7) % 256, (n * 13) % 256));
            ++n;
        }
    }
    return p;
}

struct ColorRow {
    // The colour number exactly as a container would store it.
    OleColor number;
    std::optional<QColor> expected; // nullopt: the number names no colour
    const char* what;
};

TEST(OleColor, TranslatesNumbersToColours)
{
    const QPalette p = distinctPalette();
    // 0x00563412 reads red 0x12, green 0x34, blue 0x56. A system number's low byte picks the table
    // entry, from 0x0F for button face to 0x1E for the menu bar; 0x19 and anything above 0x1E are
    // empty, and so are numbers with bits set in the middle bytes.
    const ColorRow rows[] = {
        {0x00FF0000u, QColor(0, 0, 255), "blue: the default fore colour"},
        {0x000000FFu, QColor(255, 0, 0), "red: the default hot fore colour"},
        {0x00563412u, QColor(0x12, 0x34, 0x56), "bytes are red, green, blue from the low end"},
        {0x00000000u, QColor(0, 0, 0), "black"},
        {0x00FFFFFFu, QColor(255, 255, 255), "white"},
        {0x8000000Fu, p.color(QPalette::Active, QPalette::Button), "button face"},
        {0x80000010u, p.color(QPalette::Active, QPalette::Dark), "button shadow"},
        {0x80000012u, p.color(QPalette::Active, QPalette::ButtonText), "button text"},
        {0x80000011u, p.color(QPalette::Disabled, QPalette::Text), "grey text"},
        {0x80000014u, p.color(QPalette::Active, QPalette::Light), "button highlight"},
        {0x80000005u, p.color(QPalette::Active, QPalette::Base), "window background"},
        {0x80000008u, p.color(QPalette::Active, QPalette::Text), "window text"},
        {0x80000003u, p.color(QPalette::Inactive, QPalette::Highlight), "inactive caption"},
        {0x8000001Eu, p.color(QPalette::Active, QPalette::Window), "menu bar, the last index"},
        {0x80000019u, std::nullopt, "index 25 names nothing"},
        {0x8000001Fu, std::nullopt, "past the end of the table"},
        {0x800000FFu, std::nullopt, "far past the end of the table"},
        {0x8000010Fu, std::nullopt, "system flag with stray bits in the middle bytes"},
        {0x01000005u, std::nullopt, "palette index: no palettes here"},
        {0x7F000000u, std::nullopt, "unknown high byte"},
    };
    for (const ColorRow& row : rows) {
        const std::optional<QColor> got = translateOleColor(row.number, p);
        EXPECT_EQ(got.has_value(), row.expected.has_value()) << row.what;
        // rgb() leaves out alpha, so only the red, green and blue values are compared.
        if (got && row.expected) {
            EXPECT_EQ(got->rgb(), row.expected->rgb()) << row.what;
        }
        // toQColor must agree with translateOleColor, and use black wherever that function returns
        // no colour.
        EXPECT_EQ(toQColor(row.number, p).rgb(), row.expected.value_or(Qt::black).rgb()) << row.what;
    }
}

TEST(OleColor, RgbNumbersSurviveAQColor)
{
    // A default palette is enough because none of these are system colours.
    const OleColor numbers[] = {0x00000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00123456u, 0x00FFFFFFu};
    for (OleColor n : numbers)
        EXPECT_EQ(toOleColor(toQColor(n, QPalette())), n) << std::hex << n;
    // QColor(10,20,30) packs to 0x1E140A, blue 0x1E being the high byte and red 0x0A the low one.
    EXPECT_EQ(toOleColor(QColor(10, 20, 30, 40)), 0x001E140Au) << "alpha is dropped";
}

} // namespace
} // namespace tarn::hyperlink
