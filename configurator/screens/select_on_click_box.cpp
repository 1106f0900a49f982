#include "configurator/screens/select_on_click_box.h"

#include "configurator/screens/editing_rules.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace tarn::screens {

void SelectOnClickBox::SetTypingLimit(int maxLength)
{
    const int start = selectionStart();
    const int length = static_cast<int>(selectedText().size());
    setMaxLength(std::max(maxLength, static_cast<int>(text().size())));
    if (start >= 0)
        setSelection(start, length);
}

bool SelectOnClickBox::IsWindowFocusChange(Qt::FocusReason reason)
{
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

std::optional<int> SelectOnClickBox::ScreenKeyCode(const QKeyEvent& event)
{
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
        return KeyEnter;
    const QString text = event.text();
    const bool shortcut = event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool typed = !text.isEmpty() && (text.at(0).isPrint() || event.key() == Qt::Key_Backspace);
    if (!typed || shortcut)
        return std::nullopt;
    return event.key() == Qt::Key_Backspace ? KeyBackspace : text.at(0).unicode();
}

void SelectOnClickBox::focusInEvent(QFocusEvent* event)
{
    // A press gives the focus before it reaches the box; focus given from code for the
    // mouse's sake comes without a button down.
    focusFromClick_ = event->reason() == Qt::MouseFocusReason && (QGuiApplication::mouseButtons() & Qt::LeftButton);
    QLineEdit::focusInEvent(event);
}

void SelectOnClickBox::mousePressEvent(QMouseEvent* event)
{
    const bool gaveFocus = focusFromClick_;
    focusFromClick_ = false;
    if (!gaveFocus || event->button() != Qt::LeftButton || !hasSelectedText()) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    // The selection made on focus in is the user's edit: the press that brought the
    // focus leaves it alone.
    keepSelection_ = true;
    event->accept();
}

void SelectOnClickBox::mouseMoveEvent(QMouseEvent* event)
{
    if (keepSelection_) {
        event->accept();
        return;
    }
    QLineEdit::mouseMoveEvent(event);
}

void SelectOnClickBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (keepSelection_) {
        keepSelection_ = false;
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

} // namespace tarn::screens
