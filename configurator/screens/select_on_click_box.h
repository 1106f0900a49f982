// A one-line box whose whole text stays selected when a mouse click gives it the focus,
// so that what the user then types replaces the old value instead of going into it.
// The screen selects the text on focus in; a plain line edit would drop that selection
// again when the same click places the caret. A click into the box that already has
// the focus places the caret as usual.
#pragma once

#include <QLineEdit>

namespace tarn::screens {

class SelectOnClickBox : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The focus came with a mouse press that has not reached the box yet.
    bool focusFromClick_ = false;
    // That press's button is still down: moving the mouse must not shrink the selection.
    bool keepSelection_ = false;
};

} // namespace tarn::screens
