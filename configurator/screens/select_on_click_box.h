// A one-line box whose whole text stays selected when a mouse click gives it the focus,
// so that what the user then types replaces the old value instead of going into it.
// The screen selects the text on focus in; a plain line edit would drop that selection
// again when the same click places the caret. A click into the box that already has
// the focus places the caret as usual. It is the base of the numeric boxes of every
// screen, and holds what they share: the typing limit and how keys and focus changes
// reach the screen.
#pragma once

#include <QLineEdit>

#include <optional>

namespace tarn::screens {

class SelectOnClickBox : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

    // The limit is for typing: a longer text already in the box stays whole, and the
    // selection survives (QLineEdit would cut the text and drop the selection).
    void SetTypingLimit(int maxLength);
    // The form is going away: the box's events reach no screen any more.
    virtual void Detach() {}

protected:
    // Focus that moves because another window (a message box) came up or went away is
    // no edit of the user's: it neither saves nor checks a box.
    static bool IsWindowFocusChange(Qt::FocusReason reason);
    // The key as the screen takes it: Enter as 13, backspace as 8, a typed character as
    // its code. Nothing for cursor movement, deletion and the edit shortcuts, which the
    // line edit handles itself (a pasted text still goes through the range check).
    static std::optional<int> ScreenKeyCode(const QKeyEvent& event);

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
