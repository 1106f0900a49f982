#include "Controls/HyperLink/ole_color.h"

#include <array>

namespace tarn::hyperlink {
namespace {

struct SystemColor {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Indexes follow the system colour table; each maps to the palette role that plays the same part
// in a Qt style. Index 25 has never named a colour.
constexpr QPalette::ColorGroup A = QPalette::Active;
constexpr QPalette::ColorGroup I = QPalette::Inactive;
constexpr QPalette::ColorGroup D = QPalette::Disabled;
constexpr std::array<std::optional<SystemColor>, 31> kSystemColors = {{
    SystemColor{A, QPalette::Button},          // 0 scroll bar
    SystemColor{A, QPalette::Dark},            // 1 desktop
    SystemColor{A, QPalette::Highlight},       // 2 active caption
    SystemColor{I, QPalette::Highlight},       // 3 inactive caption
    SystemColor{A, QPalette::Window},          // 4 menu
    SystemColor{A, QPalette::Base},            // 5 window
    SystemColor{A, QPalette::Shadow},          // 6 window frame
    SystemColor{A, QPalette::WindowText},      // 7 menu text
    SystemColor{A, QPalette::Text},            // 8 window text
    SystemColor{A, QPalette::HighlightedText}, // 9 caption text
    SystemColor{A, QPalette::Button},          // 10 active border
    SystemColor{I, QPalette::Button},          // 11 inactive border
    SystemColor{A, QPalette::Mid},             // 12 application workspace
    SystemColor{A, QPalette::Highlight},       // 13 highlight
    SystemColor{A, QPalette::HighlightedText}, // 14 highlighted text
    SystemColor{A, QPalette::Button},          // 15 button face
    SystemColor{A, QPalette::Dark},            // 16 button shadow
    SystemColor{D, QPalette::Text},            // 17 grey text
    SystemColor{A, QPalette::ButtonText},      // 18 button text
    SystemColor{I, QPalette::HighlightedText}, // 19 inactive caption text
    SystemColor{A, QPalette::Light},           // 20 button highlight
    SystemColor{A, QPalette::Shadow},          // 21 3-D dark shadow
    SystemColor{A, QPalette::Midlight},        // 22 3-D light
    SystemColor{A, QPalette::ToolTipText},     // 23 info text
    SystemColor{A, QPalette::ToolTipBase},     // 24 info background
    std::nullopt,                              // 25
    SystemColor{A, QPalette::Link},            // 26 hot-tracked item
    SystemColor{A, QPalette::Highlight},       // 27 active caption gradient
    SystemColor{I, QPalette::Highlight},       // 28 inactive caption gradient
    SystemColor{A, QPalette::Highlight},       // 29 menu highlight
    SystemColor{A, QPalette::Window},          // 30 menu bar
}};

} // namespace

std::optional<QColor> translateOleColor(OleColor color, const QPalette& palette)
{
    const quint32 highByte = color >> 24;
    if (highByte == 0x00)
        return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
    if (highByte != (kSystemColorFlag >> 24) || (color & 0x00FFFF00u) != 0)
        return std::nullopt;
    const quint32 index = color & 0xFF;
    if (index >= kSystemColors.size() || !kSystemColors[index])
        return std::nullopt;
    return palette.color(kSystemColors[index]->group, kSystemColors[index]->role);
}

QColor toQColor(OleColor color, const QPalette& palette)
{
    return translateOleColor(color, palette).value_or(QColor(Qt::black));
}

OleColor toOleColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return OleColor(rgb.red()) | (OleColor(rgb.green()) << 8) | (OleColor(rgb.blue()) << 16);
}

} // namespace tarn::hyperlink
