#include "platform/ui/message_box.h"

#include "platform/ui/message_box_widget.h"

#include <QApplication>
#include <QPushButton>
#include <QtGlobal>

namespace tarn::ui {

namespace {

BoxAnswerer* g_answerer = nullptr;

// Under the offscreen platform (tests, CI) a modal box would wait for a click that
// never comes; so would any box in a program without a widget application.
bool noUserCanAnswer()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return true;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

[[noreturn]] void refuseUnansweredBox(const QString& title, const QString& text)
{
    qFatal("tarn::ui: a message box came up with no answerer installed and no user to answer it "
           "(title \"%s\", text \"%s\"); a test must install a tarn::ui::ScriptedAnswerer "
           "that expects it",
           qUtf8Printable(title), qUtf8Printable(text));
}

QWidget* boxParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

} // namespace

bool offers(Buttons buttons, Answer answer)
{
    return standardButtonsFor(buttons).testFlag(standardButtonFor(answer));
}

BoxAnswerer* installAnswerer(BoxAnswerer* answerer)
{
    BoxAnswerer* previous = g_answerer;
    g_answerer = answerer;
    return previous;
}

BoxAnswerer* currentAnswerer()
{
    return g_answerer;
}

Answer MessageBox(const QString& text, const QString& title, Icon icon, Buttons buttons, Answer defaultAnswer)
{
    if (g_answerer != nullptr)
        return g_answerer->answerMessage(text, title, icon, buttons, defaultAnswer);
    if (noUserCanAnswer())
        refuseUnansweredBox(title, text);

    const std::unique_ptr<QMessageBox> box = buildMessageBox(text, title, icon, buttons, defaultAnswer, boxParent());
    const auto chosen = static_cast<QMessageBox::StandardButton>(box->exec());
    if (const std::optional<Answer> answer = answerFor(chosen); answer && offers(buttons, *answer))
        return *answer;
    // Closed without a button of its own: take what the default button would give.
    return answerFor(box->standardButton(box->defaultButton())).value_or(defaultAnswer);
}

void Beep()
{
    if (g_answerer != nullptr) {
        g_answerer->beep();
        return;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        QApplication::beep();
}

} // namespace tarn::ui
