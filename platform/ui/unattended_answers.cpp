#include "platform/ui/unattended_answers.h"

#include <QTextStream>

namespace tarn::ui {

namespace {

// The answer of a box's first button, which a default it does not offer falls back to.
Answer FirstButton(Buttons buttons)
{
    switch (buttons) {
    case Buttons::YesNo:
    case Buttons::YesNoCancel: return Answer::Yes;
    case Buttons::RetryCancel: return Answer::Retry;
    case Buttons::AbortRetryIgnore: return Answer::Abort;
    case Buttons::Ok:
    case Buttons::OkCancel: break;
    }
    return Answer::Ok;
}

void Note(const QString& title, const QString& text)
{
    QTextStream err(stderr);
    err << title << ": " << QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")) << '\n';
}

} // namespace

UnattendedAnswers::UnattendedAnswers() : previous_(installAnswerer(this)) {}

UnattendedAnswers::~UnattendedAnswers()
{
    installAnswerer(previous_);
}

Answer UnattendedAnswers::answerMessage(const QString& text, const QString& title, Icon, Buttons buttons,
                                        Answer defaultAnswer)
{
    Note(title, text);
    return offers(buttons, defaultAnswer) ? defaultAnswer : FirstButton(buttons);
}

std::optional<QString> UnattendedAnswers::answerInput(const QString& prompt, const QString& title, const QString&)
{
    Note(title, prompt);
    return std::nullopt;
}

} // namespace tarn::ui
