/*
 * Maps the programs' Icon, Buttons and Answer values to QMessageBox ones and back, builds boxes
 * from them and places them on screen. buildMessageBox takes buttons and focus from
 * standardButtonsFor and effectiveDefault and wraps the box in CentredBox, so centreOverMainWindow
 * runs on show once Qt has sized it; answerFor maps the pressed button back.
 */
#include "platform/ui/message_box_widget.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>

#include <algorithm>

namespace tarn::ui {

namespace {

QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Icon::None:
        return QMessageBox::NoIcon;
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    }
    // Reached only for a value outside the enum, since every enumerator returns above; the same
    // holds for the trailing returns of the switches below.
    return QMessageBox::NoIcon;
}

// The button a box focuses when the asked default is not one of its own.
Answer firstAnswer(Buttons buttons)
{
    // The first button named in each set, so AbortRetryIgnore gives Abort and YesNoCancel gives
    // Yes.
    switch (buttons) {
    case Buttons::Ok:
    case Buttons::OkCancel:
        return Answer::Ok;
    case Buttons::YesNo:
    case Buttons::YesNoCancel:
        return Answer::Yes;
    case Buttons::RetryCancel:
        return Answer::Retry;
    case Buttons::AbortRetryIgnore:
        return Answer::Abort;
    }
    return Answer::Ok;
}

} // namespace

QMessageBox::StandardButtons standardButtonsFor(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return QMessageBox::Ok;
    case Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    case Buttons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton standardButtonFor(Answer answer)
{
    switch (answer) {
    case Answer::Ok:
        return QMessageBox::Ok;
    case Answer::Cancel:
        return QMessageBox::Cancel;
    case Answer::Yes:
        return QMessageBox::Yes;
    case Answer::No:
        return QMessageBox::No;
    case Answer::Retry:
        return QMessageBox::Retry;
    case Answer::Abort:
        return QMessageBox::Abort;
    case Answer::Ignore:
        return QMessageBox::Ignore;
    }
    return QMessageBox::NoButton;
}

std::optional<Answer> answerFor(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Retry:
        return Answer::Retry;
    case QMessageBox::Abort:
        return Answer::Abort;
    case QMessageBox::Ignore:
        return Answer::Ignore;
    // NoButton and any other standard button, such as Save or Help, has no Answer.
    default:
        return std::nullopt;
    }
}

Answer effectiveDefault(Buttons buttons, Answer defaultAnswer)
{
    // Example: YesNo with default Ok tests the Ok flag against Yes|No, finds it absent and returns
    // Yes; YesNoCancel with Cancel keeps Cancel.
    return standardButtonsFor(buttons).testFlag(standardButtonFor(defaultAnswer)) ? defaultAnswer
                                                                                    : firstAnswer(buttons);
}

void centreOverMainWindow(QWidget& box)
{
    const QWidget* over = nullptr;
    // The first main window in the top-level list wins, skipping the box itself and any hidden or
    // minimised window.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != &box && qobject_cast<QMainWindow*>(window) && window->isVisible() && !window->isMinimized()) {
            over = window;
            break;
        }
    }
    // Without a main window on view the box goes over its parent's window; with neither, it keeps
    // the position Qt gave it.
    if (!over && box.parentWidget())
        over = box.parentWidget()->window();
    if (!over)
        return;
    // Centred on the frame, then clamped into the available area: a 300 px box centred at x 100 on
    // a screen starting at 0 would start near -50 and is moved to 0.
    const QRect area = over->frameGeometry();
    QRect placed(QPoint(), box.frameGeometry().size());
    placed.moveCenter(area.center());
    if (const QScreen* screen = over->screen()) {
        const QRect available = screen->availableGeometry();
        placed.moveLeft(std::max(available.left(), std::min(placed.left(), available.right() - placed.width())));
        placed.moveTop(std::max(available.top(), std::min(placed.top(), available.bottom() - placed.height())));
    }
    box.move(placed.topLeft());
}

std::unique_ptr<QMessageBox> buildMessageBox(const QString& text, const QString& title, Icon icon,
                                             Buttons buttons, Answer defaultAnswer, QWidget* parent)
{
    // The caller gets sole ownership through a QMessageBox pointer, while the centring showEvent
    // override still runs.
    auto box = std::make_unique<CentredBox<QMessageBox>>(parent);
    box->setWindowTitle(title);
    // The programs' texts are plain text with line breaks; never let a value in them
    // be taken for markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setIcon(qtIcon(icon));
    box->setStandardButtons(standardButtonsFor(buttons));
    // Going through effectiveDefault means Qt is never asked to focus a button the box lacks.
    box->setDefaultButton(standardButtonFor(effectiveDefault(buttons, defaultAnswer)));
    return box;
}

} // namespace tarn::ui
