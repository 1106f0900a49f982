// The look every form of the suite is laid out for: an 8-point sans-serif and frames
// close together. The screens were designed for a 640 by 480 window with it; a larger
// desktop font or looser spacing would push their controls out of the window.
#pragma once

#include <QFont>
#include <QLayout>
#include <QMargins>

class QWidget;

namespace tarn::ui {

QFont FormFont();

// Gives `widget` and everything inside it the form font. A window is also kept wide
// enough for its title bar to show its caption whole, whenever it is shown or its
// caption changes.
void UseFormFont(QWidget& widget);

// The width at which a title bar shows `caption` whole beside the window's buttons.
int TitleBarWidth(const QWidget& window, const QString& caption);

// Room inside a frame around its controls: a little under the caption, a little more
// beside and below.
inline constexpr QMargins FrameMargins{6, 2, 6, 4};
// Around a screen's contents, and inside a tab page around its frames.
inline constexpr QMargins FormMargins{4, 4, 4, 4};
inline constexpr QMargins PageMargins{6, 4, 6, 4};
inline constexpr QMargins NoMargins{0, 0, 0, 0};
inline constexpr int FormSpacing = 3;

// Sets the margins and spacing of a form's layout.
void Compact(QLayout& layout, const QMargins& margins, int spacing = FormSpacing);

// A new layout of `holder` (a QVBoxLayout, QHBoxLayout, QGridLayout) with the forms'
// spacing.
template <typename Layout>
Layout* CompactLayout(QWidget* holder, const QMargins& margins = FrameMargins)
{
    auto* layout = new Layout(holder);
    Compact(*layout, margins);
    return layout;
}

} // namespace tarn::ui
