#pragma once
#include <QRect>

class QWidget;

namespace tarn::loader {

// Where `form` goes to sit in the middle of `other` (halves rounded toward zero).
QRect centeredOn(const QRect& form, const QRect& other);

// Moves a dialog into the middle of another window.
void CenterForm(QWidget* form, const QWidget* other);

} // namespace tarn::loader
