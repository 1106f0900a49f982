/*
 * Installs itself as the answerer on construction and puts the replaced one back on destruction;
 * each box is written to standard error and given the button it would focus.
 */
#include "platform/ui/unattended_answers.h"

#include "platform/ui/message_box_widget.h"

#include <QTextStream>

namespace tarn::ui {

namespace {

void Note(const QString& title, const QString& text)
{
    QTextStream err(stderr);
    // Windows line ends become single newlines, so a text prints without stray carriage returns.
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
    return effectiveDefault(buttons, defaultAnswer);
}

} // namespace tarn::ui
