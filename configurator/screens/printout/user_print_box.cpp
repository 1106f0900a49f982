/*
 * A dialog where the user types the title, serial number and comments for the print-out header. It
 * writes only into the PrintOutState it was given. OK copies the three texts into it and sets
 * PrintUserInfoGiven. Cancel and Esc both go through Cancel, which clears the flag and leaves the
 * stored texts as they were.
 */
#include "configurator/screens/printout/user_print_box.h"
#include "platform/ui/form_style.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarn::screens::printout {

namespace {

QLineEdit* FramedBox(QWidget* parent, QVBoxLayout* layout, const QString& caption)
{
    // The line edit is parented to the group box, so it is deleted with it.
    auto* frame = new QGroupBox(caption, parent);
    auto* inner = new QVBoxLayout(frame);
    auto* box = new QLineEdit(frame);
    inner->addWidget(box);
    layout->addWidget(frame);
    return box;
}

} // namespace

UserPrintBox::UserPrintBox(PrintOutState& state, QWidget* parent) : QDialog(parent), state_(state)
{
    setWindowTitle(QStringLiteral("User Information"));
    tarn::ui::UseFormFont(*this);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    txtPrintTitle = FramedBox(this, layout, QStringLiteral("Title to be added at top of print out"));
    txtSerialNumber = FramedBox(this, layout, QStringLiteral("Serial Number to be added at top of print out"));
    txtUserInformation = FramedBox(this, layout, QStringLiteral("Comments to be added at top of print out"));
    auto* buttons = new QHBoxLayout;
    Command1 = new QPushButton(QStringLiteral("&Ok"), this);
    Command2 = new QPushButton(QStringLiteral("&Cancel"), this);
    Command1->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    layout->addLayout(buttons);
    connect(Command1, &QPushButton::clicked, this, &UserPrintBox::Accept);
    connect(Command2, &QPushButton::clicked, this, &UserPrintBox::Cancel);
}

void UserPrintBox::Accept()
{
    // The texts are stored untrimmed; trimming happens when the header lines are built.
    state_.PrintUserInfo = {txtPrintTitle->text(), txtSerialNumber->text(), txtUserInformation->text()};
    state_.PrintUserInfoGiven = true;
    QDialog::accept();
}

void UserPrintBox::Cancel()
{
    // Only the flag is cleared, so the print-out leaves out the user rows while the earlier texts
    // stay in the state.
    state_.PrintUserInfoGiven = false;
    QDialog::reject();
}

void UserPrintBox::reject()
{
    // Esc anywhere in the box.
    Cancel();
}

void UserPrintBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Focus is set after the base show, so the title box takes it each time the dialog appears.
    txtPrintTitle->setFocus();
}

} // namespace tarn::screens::printout
