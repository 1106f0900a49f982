// Message and question boxes, and the beep. Every box of the programs goes
// through here, so that a test can answer them (see tests/support/scripted_answerer.h) and check
// their exact texts.
#pragma once

#include <QString>

namespace tarn::ui {

enum class Icon { None, Information, Warning, Critical, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

// Shows a modal box and returns the button the user chose. A default answer that the
// buttons do not offer falls back to the first button.
Answer MessageBox(const QString& text, const QString& title, Icon icon, Buttons buttons = Buttons::Ok,
                  Answer defaultAnswer = Answer::Ok);

void Beep();

// True when the buttons include one that gives this answer.
bool offers(Buttons buttons, Answer answer);

// Stands in for the user: while one is installed, every box and beep goes to it and
// nothing is shown. Installs nest; the newest answers.
class BoxAnswerer {
public:
    virtual ~BoxAnswerer() = default;
    virtual Answer answerMessage(const QString& text, const QString& title, Icon icon, Buttons buttons,
                                 Answer defaultAnswer) = 0;
    virtual void beep() {}
};

// Makes `answerer` the current one and returns the one it replaces (to be restored with
// another call when the answerer goes away).
BoxAnswerer* installAnswerer(BoxAnswerer* answerer);
BoxAnswerer* currentAnswerer();

} // namespace tarn::ui
