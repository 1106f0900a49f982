/*
 * Qt front end of the logon: the dialog is itself the PasswordView its controller drives, so the
 * controller closes it and clears its box, while the dialog only forwards Enter, Cancel and
 * closing.
 */
#include "configurator/link/connection/password_dialog.h"

#include "configurator/link/connection/dialog_placement.h"
#include "platform/ui/form_style.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarn::link {

PasswordDialog::PasswordDialog(LinkState& link, ConnectionState& connection, QWidget* mainWindow,
                               PasswordSettings settings)
    : QDialog(mainWindow), controller_(link, connection, *this, std::move(settings))
{
    setWindowTitle(QStringLiteral("Password "));
    tarn::ui::UseFormFont(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Type your access Password and then press Enter"), this));
    box_ = new QLineEdit(this);
    box_->setObjectName(QStringLiteral("txtPassword"));
    box_->setEchoMode(QLineEdit::Password);
    box_->setMaxLength(12); // the password and the master suffix
    layout->addWidget(box_);
    cancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel_->setObjectName(QStringLiteral("btnCancel"));
    // Without this, Enter in the box could also press Cancel as the dialog's default button.
    cancel_->setAutoDefault(false);
    layout->addWidget(cancel_);

    // The raw box text, untrimmed, goes to the controller.
    connect(box_, &QLineEdit::returnPressed, this, [this] { controller_.Enter(box_->text()); });
    connect(cancel_, &QPushButton::clicked, this, [this] { controller_.Cancel(); });
    PlaceByMainWindowSize(*this, mainWindow);
    box_->setFocus();
}

void PasswordDialog::ClearBox()
{
    box_->clear();
}

void PasswordDialog::Unload()
{
    // Every way out, Cancel included, ends in done(Accepted), so the dialog's result code says
    // nothing and AccessLevel carries the outcome; while the flag is set, reject does nothing.
    unloading_ = true;
    done(QDialog::Accepted);
    unloading_ = false;
}

void PasswordDialog::reject()
{
    // Escape and the window's close box count as Cancel.
    if (unloading_)
        return;
    // QDialog::reject is not called: Cancel closes the dialog itself through Unload.
    controller_.Cancel();
}

} // namespace tarn::link
