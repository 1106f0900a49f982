// Answers every box while no one is there to: each message box takes its default
// answer, and the box's title and text go to standard error so that nothing it said is
// lost. For a program told to end from outside (a signal), which must finish its exit
// sequence without waiting for a click.
#pragma once

#include "platform/ui/message_box.h"

namespace tarn::ui {

class UnattendedAnswers : public BoxAnswerer {
public:
    // Installed for the object's lifetime.
    UnattendedAnswers();
    ~UnattendedAnswers() override;
    UnattendedAnswers(const UnattendedAnswers&) = delete;
    UnattendedAnswers& operator=(const UnattendedAnswers&) = delete;

    Answer answerMessage(const QString& text, const QString& title, Icon icon, Buttons buttons,
                         Answer defaultAnswer) override;

private:
    BoxAnswerer* previous_;
};

} // namespace tarn::ui
