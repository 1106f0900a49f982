/*
 * Centres one window on another. centeredOn computes the rectangle, and CenterForm moves the
 * form's frame there.
 */
#include "loader/center_form.h"

#include <QWidget>

namespace tarn::loader {

QRect centeredOn(const QRect& form, const QRect& other)
{
    // Example: a form 200 wide and other at left 100, 501 wide, give left 100 + 301/2 = 250.
    const int left = other.left() + (other.width() - form.width()) / 2;
    const int top = other.top() + (other.height() - form.height()) / 2;
    return QRect(left, top, form.width(), form.height());
}

void CenterForm(QWidget* form, const QWidget* other)
{
    if (!form || !other)
        return;
    form->move(centeredOn(form->frameGeometry(), other->frameGeometry()).topLeft());
}

} // namespace tarn::loader
