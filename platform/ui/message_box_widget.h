// The real dialog behind MessageBox, built apart from showing it so that its wiring
// (buttons, default, icon) can be checked without a user.
#pragma once

#include "platform/ui/message_box.h"

#include <QMessageBox>

#include <memory>
#include <optional>

class QWidget;

namespace tarn::ui {

QMessageBox::StandardButtons standardButtonsFor(Buttons buttons);
QMessageBox::StandardButton standardButtonFor(Answer answer);
// The answer a closed box gives; nullopt for a button no box of ours has.
std::optional<Answer> answerFor(QMessageBox::StandardButton button);
// The answer of the button a box focuses: the asked default, or the first button when
// the box does not offer it.
Answer effectiveDefault(Buttons buttons, Answer defaultAnswer);

// Where a box or dialog opens: centred over the program's main window while that is on
// view (the box may come from a dialog, the wait box or a timer), else over the window
// it belongs to; always inside that screen's available area.
void centreOverMainWindow(QWidget& box);

// A box of ours: it centres itself when it comes up (once its size is known).
template <class Dialog>
class CentredBox : public Dialog {
public:
    using Dialog::Dialog;

protected:
    void showEvent(QShowEvent* event) override
    {
        Dialog::showEvent(event);
        centreOverMainWindow(*this);
    }
};

std::unique_ptr<QMessageBox> buildMessageBox(const QString& text, const QString& title, Icon icon,
                                             Buttons buttons, Answer defaultAnswer, QWidget* parent);

} // namespace tarn::ui
