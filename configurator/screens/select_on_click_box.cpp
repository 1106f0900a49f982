#include "configurator/screens/select_on_click_box.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QMouseEvent>

namespace tarn::screens {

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
