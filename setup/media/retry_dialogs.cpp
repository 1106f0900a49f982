/*
 * Builds the Qt dialogs for the two retry questions and the RetryForms that shows them. Each
 * dialog lays out its form's texts through layOut and styleForm, copies its widgets' state back
 * into the form in finish before done(), and the form turns the exec() result into its answer.
 * TimedRetryDialog runs a single-shot timer only while it is on view; when it fires, the extract
 * dialog takes its result from the form instead of from a button. DialogRetryForms hands out one
 * shared instance for every call.
 */
#include "setup/media/retry_dialogs.h"

#include "platform/ui/time_scale.h"
#include "platform/ui/form_style.h"
#include "setup/engine/engine_context.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

namespace tarn::setup {

namespace {

// CustomizeWindowHint with only the title hint leaves a title bar without close, minimize or
// maximize buttons, so the form ends through its buttons or through reject.
constexpr Qt::WindowFlags kRetryFormFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

void styleForm(QDialog& dialog, const QString& caption)
{
    dialog.setWindowTitle(caption);
    dialog.setModal(true);
    // Without automatic filling the palette's white window colour would not be painted behind the
    // form.
    dialog.setAutoFillBackground(true);
    QPalette palette = dialog.palette();
    palette.setColor(QPalette::Window, Qt::white);
    dialog.setPalette(palette);
    tarn::ui::UseFormFont(dialog);
}

QLabel* picture(QWidget* parent, QStyle::StandardPixmap which, int size)
{
    auto* label = new QLabel(parent);
    label->setPixmap(parent->style()->standardIcon(which).pixmap(size, size));
    // Top alignment keeps the picture level with the first line of a question that wraps over
    // several lines.
    label->setAlignment(Qt::AlignTop);
    return label;
}

QLabel* wrapped(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// The picture with the question beside it, then the body, then the note with its small
// picture, then the two buttons.
void layOut(QDialog& dialog, const QString& question, QWidget* body, const QString& note, QPushButton* first,
            QPushButton* second)
{
    auto* top = new QHBoxLayout;
    top->addWidget(picture(&dialog, QStyle::SP_MessageBoxQuestion, 32));
    // Stretch factor 1 gives the text all the width the picture leaves.
    top->addWidget(wrapped(question, &dialog), 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(picture(&dialog, QStyle::SP_MessageBoxInformation, 16));
    bottom->addWidget(wrapped(note, &dialog), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(first);
    buttons->addWidget(second);
    // Constructing the layout on the dialog installs it there; the nested layouts and their
    // widgets then belong to the dialog.
    auto* column = new QVBoxLayout(&dialog);
    column->addLayout(top);
    column->addWidget(body);
    column->addLayout(bottom);
    column->addLayout(buttons);
    dialog.setMinimumWidth(420);
}

// Two radio buttons under each other in `choices`, the first or the second checked.
std::pair<QRadioButton*, QRadioButton*> addChoices(QVBoxLayout& choices, QWidget* body, const QString& first,
                                                   const QString& second, bool firstChecked)
{
    auto* a = new QRadioButton(first, body);
    auto* b = new QRadioButton(second, body);
    choices.addWidget(a);
    choices.addWidget(b);
    (firstChecked ? a : b)->setChecked(true);
    return {a, b};
}

} // namespace

TimedRetryDialog::TimedRetryDialog(int timerMs, QWidget* parent) : QDialog(parent, kRetryFormFlags)
{
    // Single-shot: the timer fires at most once per showing, since showEvent starts it anew and
    // hideEvent stops it, so it never fires while the form is hidden.
    m_timer.setSingleShot(true);
    m_timer.setInterval(timerMs);
}

void TimedRetryDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_timer.start();
}

void TimedRetryDialog::hideEvent(QHideEvent* event)
{
    m_timer.stop();
    QDialog::hideEvent(event);
}

void TimedRetryDialog::finishLayout(const TimedFormTexts& texts, QWidget* body)
{
    auto* ok = new QPushButton(texts.okText, this);
    auto* cancel = new QPushButton(texts.cancelText, this);
    // As default button, OK answers the Enter key.
    ok->setDefault(true);
    layOut(*this, texts.question, body, texts.note, ok, cancel);
    styleForm(*this, texts.caption);
    // finish is virtual, so each subclass writes its own choices back before closing.
    connect(ok, &QPushButton::clicked, this, [this] { finish(kResultOk); });
    connect(cancel, &QPushButton::clicked, this, [this] { finish(kResultCancel); });
}

ExtractRetryDialog::ExtractRetryDialog(ExtractRetryForm& form, int timerMs, QWidget* parent)
    : TimedRetryDialog(timerMs, parent), m_form(form)
{
    auto* body = new QWidget(this);
    auto* choices = new QVBoxLayout(body);
    std::tie(m_download, m_extract) =
        addChoices(*choices, body, form.downloadText, form.extractText, form.downloadSelected);
    finishLayout({form.caption, form.question, form.note, form.okText, form.cancelText}, body);
    // The form decides the timed-out result and may change downloadSelected; the radio button is
    // set to match, and done() is called directly so finish does not overwrite the form's choice
    // with the old button state.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        const int result = m_form.timerFired();
        m_download->setChecked(m_form.downloadSelected);
        done(result);
    });
}

void ExtractRetryDialog::finish(int result)
{
    m_form.downloadSelected = m_download->isChecked();
    done(result);
}

ProxyRetryDialog::ProxyRetryDialog(ProxyRetryForm& form, QWidget* parent)
    : QDialog(parent, kRetryFormFlags), m_form(form)
{
    auto* group = new QGroupBox(form.groupTitle, this);
    auto* fields = new QFormLayout(group);
    m_server = new QLineEdit(form.server, group);
    m_port = new QLineEdit(form.port, group);
    m_user = new QLineEdit(form.user, group);
    m_password = new QLineEdit(form.password, group);
    // The password is typed hidden.
    m_password->setEchoMode(QLineEdit::Password);
    const auto row = [&](const QString& text, QLineEdit* edit) {
        auto* label = new QLabel(text, group);
        // The buddy lets the label's shortcut move focus to its field.
        label->setBuddy(edit);
        fields->addRow(label, edit);
    };
    row(form.serverLabel, m_server);
    row(form.portLabel, m_port);
    row(form.userLabel, m_user);
    row(form.passwordLabel, m_password);
    auto* yes = new QPushButton(form.yesText, this);
    auto* no = new QPushButton(form.noText, this);
    yes->setDefault(true);
    layOut(*this, form.question, group, form.note, yes, no);
    styleForm(*this, form.caption);
    connect(yes, &QPushButton::clicked, this, [this] { finish(kResultYes); });
    connect(no, &QPushButton::clicked, this, [this] { finish(kResultNo); });
}

void ProxyRetryDialog::finish(int result)
{
    // All four fields go back to the form even on No; the form's answer decides what is used.
    m_form.server = m_server->text();
    m_form.port = m_port->text();
    m_form.user = m_user->text();
    m_form.password = m_password->text();
    done(result);
}

namespace {

class QtRetryForms : public RetryForms {
public:
    ExtractRetryChoice askExtract(EngineContext& ctx) override
    {
        ExtractRetryForm form(ctx.messages);
        // The form lives on the stack and outlives the dialog that holds a reference to it; exec()
        // runs modally under whatever window is active, possibly none.
        ExtractRetryDialog dialog(form, tarn::scaledMs(kRetryFormTimerMs), QApplication::activeWindow());
        return form.choice(dialog.exec());
    }
    std::optional<ProxySettings> askProxy(EngineContext& ctx, const ProxySettings& current) override
    {
        ProxyRetryForm form(ctx.messages, current);
        ProxyRetryDialog dialog(form, QApplication::activeWindow());
        return form.answer(dialog.exec());
    }
};

} // namespace

RetryForms& DialogRetryForms()
{
    // A function-local static is built on the first call and returned on every call after.
    static QtRetryForms forms;
    return forms;
}

} // namespace tarn::setup
