// The real dialog behind MessageBox, built apart from showing it so that its wiring
// (buttons, default, icon) can be checked without a user.
#pragma once

#include "platform/ui/message_box.h"

#include <QMessageBox>

#include <memory>

class QWidget;

namespace tarn::ui {

QMessageBox::StandardButtons standardButtonsFor(Buttons buttons);
QMessageBox::StandardButton standardButtonFor(Answer answer);
// The answer a closed box gives; nullopt for a button no box of ours has.
std::optional<Answer> answerFor(QMessageBox::StandardButton button);

std::unique_ptr<QMessageBox> buildMessageBox(const QString& text, const QString& title, Icon icon,
                                             Buttons buttons, Answer defaultAnswer, QWidget* parent);

} // namespace tarn::ui
