// A page that the screen cannot hold at its designed size (a small screen, or larger
// fonts that scale every window up) is shrunk to fit, controls and fonts alike, so that
// its buttons, Cancel among them, stay on screen: a page that lies partly off screen
// cannot be finished or left with the mouse.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace tarn::setup::dialogs {

class PoolTemplate;

// The factor (at most 1) that brings a page of the designed client size, with its
// window frame, into the screen's free area.
double FitScale(const QSize& designed, const QMargins& frame, const QSize& area);

// Lays the page out at the factor that fits it into `area` with its frame: its own size,
// each control's place and size and each font. Always from the design, so fitting again
// never compounds, and a page that fits as designed stays as its design file made it.
// True when the page changed.
bool FitPageInto(PoolTemplate& form, const QMargins& frame, const QSize& area);

// What the window manager's frame adds around a page before one has been on screen:
// as much as any usual frame, so that a first page fits as well as the later ones.
QMargins EstimatedFrame();

// A client rectangle of `size` centred in `area` with its frame, moved so that the
// frame lies inside the area where it can.
QRect CentredInArea(const QSize& size, const QMargins& frame, const QRect& area);

} // namespace tarn::setup::dialogs
