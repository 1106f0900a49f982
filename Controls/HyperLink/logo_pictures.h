#pragma once
// The pictures the property page and the about box show, drawn at run time so the library
// ships no image files.
#include <QImage>

namespace tarn::hyperlink {

// A chain-link emblem, white on transparent.
QImage logoPicture(int size);
// The about box's side panel: dark blue fading downwards.
QImage logoBackgroundPicture(const QSize& size);

} // namespace tarn::hyperlink
