/*
 * Lays out the Comm Port dialog and implements CommunicationsView over its widgets; every user
 * action goes to the controller it owns. The controller's Load runs at the end of construction, so
 * the port list and settings labels are filled before the dialog is first shown. Hide closes the
 * dialog as Rejected and Unload as Accepted.
 */
#include "configurator/link/connection/communications_dialog.h"

#include "configurator/link/connection/dialog_placement.h"
#include "platform/ui/form_style.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarn::link {

CommunicationsDialog::CommunicationsDialog(ConnectionContext context, QWidget* mainWindow)
    : QDialog(mainWindow), controller_(context, *this)
{
    setWindowTitle(QStringLiteral("Comm Port"));
    tarn::ui::UseFormFont(*this);
    auto* layout = new QVBoxLayout(this);

    auto* portFrame = new QGroupBox(QStringLiteral(" Comm Port "), this);
    auto* portLayout = new QVBoxLayout(portFrame);
    ports_ = new QComboBox(portFrame);
    ports_->setObjectName(QStringLiteral("cmbCommPort"));
    // Entry index i stands for port i + 1, the mapping that ChoosePort and SelectPortEntry rely
    // on.
    ports_->addItems(CommunicationsController::PortEntries());
    portLayout->addWidget(ports_);
    layout->addWidget(portFrame);

    auto* settingsFrame = new QGroupBox(QStringLiteral(" Communication Settings"), this);
    auto* form = new QFormLayout(settingsFrame);
    auto label = [settingsFrame](const char* name) {
        // "00" stays until Load fills in the stored settings.
        auto* l = new QLabel(QStringLiteral("00"), settingsFrame);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    baud_ = label("lblBaud");
    parity_ = label("lblParity");
    dataBits_ = label("lblDataBits");
    stopBits_ = label("lblStopBit");
    form->addRow(QStringLiteral("Baud Rate"), baud_);
    form->addRow(QStringLiteral("Parity"), parity_);
    form->addRow(QStringLiteral("Data Bits"), dataBits_);
    form->addRow(QStringLiteral("Stop Bit"), stopBits_);
    layout->addWidget(settingsFrame);

    auto* buttons = new QHBoxLayout;
    initialize_ = new QPushButton(QStringLiteral("&Initialize"), this);
    initialize_->setObjectName(QStringLiteral("btnInitalize"));
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(initialize_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // activated fires only on a user choice, so the index set from Load does not save the port
    // again.
    connect(ports_, &QComboBox::activated, this, [this](int index) { controller_.ChoosePort(index); });
    connect(initialize_, &QPushButton::clicked, this, [this] { controller_.Initialize(); });
    connect(cancel, &QPushButton::clicked, this, [this] { controller_.Cancel(); });

    PlaceByMainWindowSize(*this, mainWindow);
    controller_.Load();
}

void CommunicationsDialog::SelectPortEntry(int index)
{
    ports_->setCurrentIndex(index);
}

void CommunicationsDialog::ShowSettings(const QString& baud, const QString& parity, const QString& dataBits,
                                        const QString& stopBits)
{
    baud_->setText(baud);
    parity_->setText(parity);
    dataBits_->setText(dataBits);
    stopBits_->setText(stopBits);
}

void CommunicationsDialog::ShowBaud(const QString& baud)
{
    baud_->setText(baud);
}

void CommunicationsDialog::Hide()
{
    done(QDialog::Rejected);
}

void CommunicationsDialog::Unload()
{
    // The controller closes the dialog this way after a connect attempt, whether or not the unit
    // stayed connected.
    done(QDialog::Accepted);
}

void CommunicationsDialog::reject()
{
    // Escape and the title-bar close go through Cancel, which also records an aborted upgrade.
    controller_.Cancel();
}

} // namespace tarn::link
