/*
 * Lays out its labels in a framed grid and keeps its own copy of the build texts. The version
 * label's mouse moves reach eventFilter, which asks VersionTextForMouseMove for a replacement.
 * event() puts the short version back on each show or activation, so the full version lasts only
 * until then. showEvent centres the box over its parent after it is shown.
 */
#include "configurator/mainwin/about_box.h"
#include "platform/ui/form_style.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarn::mainwin {

std::optional<QString> VersionTextForMouseMove(const BuildInfoTexts& info, Qt::MouseButtons buttons,
                                               Qt::KeyboardModifiers modifiers)
{
    // Only Shift, Ctrl and Alt are compared, so other modifiers such as keypad or Meta do not
    // break the match.
    const Qt::KeyboardModifiers keys = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // The right button must be the only one held, and Ctrl and Alt must be held without Shift.
    if (buttons == Qt::RightButton && keys == (Qt::ControlModifier | Qt::AltModifier))
        return FullVersionText(info);
    return std::nullopt;
}

AboutBox::AboutBox(const BuildInfoTexts& info, QWidget* mainWindow) : QDialog(mainWindow), info_(info)
{
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("TALLIS-TarnQ750-32"));
    tarn::ui::UseFormFont(*this);
    auto* column = new QVBoxLayout(this);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameShape(QFrame::Box);
    auto* grid = new QGridLayout(frame);
    // Each label gets an object name and a grid cell in the frame; span lets a label stretch over
    // both columns.
    auto label = [&](const QString& name, const QString& text, int row, int col, int span = 1) {
        auto* l = new QLabel(text, frame);
        l->setObjectName(name);
        grid->addWidget(l, row, col, 1, span);
        return l;
    };
    label(QStringLiteral("FrameCaption"), QStringLiteral("Tallis Radadivi "), 0, 0, 2);
    label(QStringLiteral("lblPartNumber"), QStringLiteral("TALLIS-TarnQ750-32"), 1, 0, 2);
    label(QStringLiteral("Label3"), QStringLiteral("Version "), 2, 0);
    version_ = label(QStringLiteral("lblAboutVersion"), ShortVersionText(info), 2, 1);
    version_->setMouseTracking(true);
    // The filter routes the label's mouse moves to this dialog's eventFilter.
    version_->installEventFilter(this);
    label(QStringLiteral("Label9"), QStringLiteral("Refer to Catalog Number : "), 3, 0, 2);
    label(QStringLiteral("Label4"), QStringLiteral("For information concerning this product, please contact:"), 4, 0, 2);
    label(QStringLiteral("Label5"), QStringLiteral("Tallis Radadivi"), 5, 0, 2);
    label(QStringLiteral("Label7"), QStringLiteral("1 Foundry Lane, Tarnbridge"), 6, 0, 2);
    label(QStringLiteral("Label8"), QStringLiteral("Telephone and fax: see the instruction manual"), 7, 0, 2);
    label(QStringLiteral("Label1"), QStringLiteral("The firm's web site is named in the instruction manual"), 8, 0, 2);
    label(QStringLiteral("Label2"), QStringLiteral("Copyright (C) Tallis Radadivi. All rights reserved."), 9, 0, 2);
    column->addWidget(frame);
    ok_ = new QPushButton(QStringLiteral("&OK"), this);
    ok_->setObjectName(QStringLiteral("Command3d1"));
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(ok_, 0, Qt::AlignRight);
}

void AboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QWidget* main = parentWidget()) {
        const QRect area = main->geometry();
        // Example: a parent at x 100 and 800 wide with a 400-wide box puts the box at x 100 + 200
        // = 300.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

bool AboutBox::event(QEvent* event)
{
    // Resetting on show and on activation is what ends the full-version text.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
        version_->setText(ShortVersionText(info_));
    return QDialog::event(event);
}

bool AboutBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == version_ && event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        if (const std::optional<QString> text = VersionTextForMouseMove(info_, move->buttons(), move->modifiers()))
            version_->setText(*text);
    }
    // The move is passed on either way, so the label still receives it.
    return QDialog::eventFilter(watched, event);
}

} // namespace tarn::mainwin
