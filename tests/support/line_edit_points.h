// Where a mouse click lands in a one-line box, for tests that click as a user does.
#pragma once

#include <QLineEdit>
#include <QPoint>

namespace tarn::test {

// Just after the box's first character: a click that placed the caret there would split
// the value (a "2" typed into "1.00" gives "12.00").
inline QPoint AfterFirstCharacter(const QLineEdit& box)
{
    const QMargins text = box.textMargins();
    // The frame and the line edit's own horizontal margin come before the text.
    const int left = box.contentsRect().left() + text.left() + 2;
    return {left + box.fontMetrics().horizontalAdvance(box.text().left(1)) + 1, box.height() / 2};
}

} // namespace tarn::test
