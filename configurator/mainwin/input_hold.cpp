#include "configurator/mainwin/input_hold.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace tarn::mainwin {

namespace {

// What a user's hands send: keys, the shortcuts and mnemonics they make, clicks, the
// wheel and the context menu key. Focus and paint events still flow.
bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

} // namespace

UserInputHold::UserInputHold(QWidget& window) : window_(&window) {}

UserInputHold::~UserInputHold()
{
    SetHeld(false);
}

void UserInputHold::SetHeld(bool held)
{
    if (held == held_ || !qApp)
        return;
    held_ = held;
    if (held)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool UserInputHold::eventFilter(QObject* watched, QEvent* event)
{
    if (!held_ || !window_ || !IsUserInput(event->type()))
        return false;
    // A menu of the window is a window of its own (a popup): it counts as the window's.
    const auto* widget = qobject_cast<const QWidget*>(watched);
    if (!widget)
        return false;
    const QWidget* top = widget->window();
    while (top && top != window_ && (top->windowType() == Qt::Popup) && top->parentWidget())
        top = top->parentWidget()->window();
    return top == window_;
}

} // namespace tarn::mainwin
