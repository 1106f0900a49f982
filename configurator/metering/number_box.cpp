/*
 * Forwards a numeric box's focus changes, keys and double clicks to the BoxEvents handler set by
 * SetEvents, after Qt's own handling. With no handler attached, or after Detach, it acts as a
 * plain line edit. Focus changes whose reason IsWindowFocusChange accepts are not reported.
 */
#include "configurator/metering/number_box.h"

#include "configurator/screens/editing_rules.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace tarn::metering {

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
    // Keys without a screen code go straight to the line edit, bypassing the handler.
    const std::optional<int> screenKey = ScreenKeyCode(*event);
    if (!screenKey) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Enter is the screen's alone; a typed key reaches the box unless the screen
    // cancelled it.
    int code = *screenKey;
    // The handler may set code to 0 to cancel the key. Enter is accepted but never typed, whatever
    // the handler returns.
    events_->BoxKeyPress(index_, code);
    if (code != 0 && *screenKey != tarn::screens::KeyEnter)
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
