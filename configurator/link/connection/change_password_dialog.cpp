/*
 * Lays out the Change Password dialog and implements ChangePasswordView over its widgets, handing
 * every user action to the controller. Return in each box advances one step: the old box calls
 * EnterOld, the new box EnterNew, and the re-enter box EnterConfirm. Cancel, Escape and the
 * window's close all go to Cancel. The controller is activated on construction and again on every
 * show, so a reopened dialog starts cleared with the new boxes locked.
 */
#include "configurator/link/connection/change_password_dialog.h"

#include "configurator/link/connection/dialog_placement.h"
#include "configurator/link/connection/password_file.h"
#include "platform/ui/form_style.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarn::link {

namespace {

// Masked entry box; a maxLength of 0 or below keeps QLineEdit's default limit.
QLineEdit* maskedBox(QWidget* parent, const QString& name, int maxLength)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setEchoMode(QLineEdit::Password);
    if (maxLength > 0)
        box->setMaxLength(maxLength);
    return box;
}

// Moves box into a titled group box, reparenting it there, with an optional note label below it.
QGroupBox* frame(QWidget* parent, const QString& title, const QString& name, QLineEdit* box,
                 const QString& note = QString())
{
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(name);
    auto* layout = new QVBoxLayout(group);
    box->setParent(group);
    layout->addWidget(box);
    if (!note.isEmpty())
        layout->addWidget(new QLabel(note, group));
    return group;
}

} // namespace

ChangePasswordDialog::ChangePasswordDialog(ConnectionState& connection, QWidget* mainWindow, QString passwordFilePath)
    : QDialog(mainWindow),
      controller_(connection, *this, passwordFilePath.isEmpty() ? PasswordFilePath() : passwordFilePath)
{
    setWindowTitle(QStringLiteral("Change Password"));
    tarn::ui::UseFormFont(*this);
    auto* layout = new QVBoxLayout(this);
    old_ = maskedBox(this, QStringLiteral("txtOldPasswd"), 0);
    // The new and re-enter boxes take at most 8 characters, matching the note shown under them.
    new_ = maskedBox(this, QStringLiteral("txtNewPasswd"), 8);
    confirm_ = maskedBox(this, QStringLiteral("txtConfirmPasswd"), 8);
    layout->addWidget(frame(this, QStringLiteral("Enter your access password"), QStringLiteral("SSFrame1"), old_));
    newFrame_ = frame(this, QStringLiteral("Enter your new password"), QStringLiteral("SSFrame2"), new_,
                      QStringLiteral("(max 8 characters)"));
    confirmFrame_ = frame(this, QStringLiteral("Re-enter your new password"), QStringLiteral("SSFrame3"), confirm_);
    layout->addWidget(newFrame_);
    layout->addWidget(confirmFrame_);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Kept from becoming the dialog's default button, so Return in a box does not press Cancel.
    cancel->setAutoDefault(false);
    layout->addWidget(cancel);

    connect(old_, &QLineEdit::returnPressed, this, [this] { controller_.EnterOld(old_->text()); });
    connect(new_, &QLineEdit::returnPressed, this, [this] { controller_.EnterNew(); });
    connect(confirm_, &QLineEdit::returnPressed, this,
            [this] { controller_.EnterConfirm(new_->text(), confirm_->text()); });
    connect(cancel, &QPushButton::clicked, this, [this] { controller_.Cancel(); });
    PlaceByMainWindowSize(*this, mainWindow);
    controller_.Activate();
}

void ChangePasswordDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    controller_.Activate();
}

void ChangePasswordDialog::ClearBoxes()
{
    old_->clear();
    new_->clear();
    confirm_->clear();
}

void ChangePasswordDialog::ClearConfirmBox()
{
    confirm_->clear();
}

void ChangePasswordDialog::SetNewPasswordEnabled(bool enabled)
{
    newFrame_->setEnabled(enabled);
    confirmFrame_->setEnabled(enabled);
    new_->setEnabled(enabled);
    confirm_->setEnabled(enabled);
}

void ChangePasswordDialog::Focus(Box box)
{
    (box == Box::Old ? old_ : box == Box::New ? new_ : confirm_)->setFocus();
}

void ChangePasswordDialog::Hide()
{
    // Closes as Accepted; the controller calls this both after a successful store and on Cancel.
    done(QDialog::Accepted);
}

void ChangePasswordDialog::reject()
{
    // Escape and the title-bar close go through the controller instead of closing directly; the
    // dialog then closes via Hide.
    controller_.Cancel();
}

} // namespace tarn::link
