#include "configurator/metering/number_box.h"

#include "configurator/screens/editing_rules.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace tarn::metering {

namespace {

// Focus that moves because another window (a message box) came or went is no edit of
// the user's: it neither saves nor checks a box.
bool IsWindowFocusChange(Qt::FocusReason reason)
{
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

} // namespace

NumberBox::NumberBox(int index, QWidget* parent) : SelectOnClickBox(parent), index_(index)
{
    setObjectName(QStringLiteral("txtGeneric_%1").arg(index));
}

void NumberBox::focusInEvent(QFocusEvent* event)
{
    SelectOnClickBox::focusInEvent(event);
    if (events_ && !IsWindowFocusChange(event->reason()))
        events_->BoxFocusIn(index_);
}

void NumberBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (events_ && !IsWindowFocusChange(event->reason()))
        events_->BoxFocusOut(index_);
}

void NumberBox::keyPressEvent(QKeyEvent* event)
{
    if (!events_) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        int code = tarn::screens::KeyEnter;
        events_->BoxKeyPress(index_, code);
        return;
    }
    const QString text = event->text();
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool typed = !text.isEmpty() && (text.at(0).isPrint() || event->key() == Qt::Key_Backspace);
    if (!typed || shortcut) {
        // Cursor movement, deletion and the edit shortcuts; a pasted text still goes
        // through the range check.
        QLineEdit::keyPressEvent(event);
        return;
    }
    int code = event->key() == Qt::Key_Backspace ? tarn::screens::KeyBackspace : text.at(0).unicode();
    events_->BoxKeyPress(index_, code);
    if (code != 0)
        QLineEdit::keyPressEvent(event);
    else
        event->accept();
}

void NumberBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    if (events_)
        events_->BoxDoubleClick(index_);
}

} // namespace tarn::metering
