/*
 * Builds the modal port setup dialog from five drop-down lists, each inside its own captioned
 * frame, and fills them with the entry lists that PortDialogController supplies. It then selects
 * the entries that the controller's load() picks from the stored settings. On OK the selected
 * indices are handed to the controller, which stores them and applies them to the port. The dialog
 * keeps a reference to the controller, so the controller must outlive it. setApplyAllowed switches
 * OK off, and accept() checks that state as well.
 */
#include "loader/port_dialog.h"

#include "loader/center_form.h"
#include "platform/ui/form_style.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarn::loader {
namespace {

// Caps the drop-down height so the 255-entry port list opens as a short window with a scroll bar.
constexpr int MaxVisibleRows = 10;

// Builds one captioned frame holding a combo box and places it at the given grid cell; the grid's
// group box becomes its parent, and the box is returned so its selection can be set and read.
QComboBox* framedList(QGridLayout* grid, int row, int column, const QString& caption, const QStringList& items)
{
    auto* frame = new QGroupBox(caption);
    auto* list = new QComboBox(frame);
    list->addItems(items);
    // A long list (255 ports) drops down as a window of a few rows with a scroll bar,
    // whatever the desktop style would do with it.
    list->setMaxVisibleItems(MaxVisibleRows);
    list->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(list);
    grid->addWidget(frame, row, column);
    return list;
}

} // namespace

C_Config::C_Config(PortDialogController& controller, QWidget* mainWindow)
    : QDialog(mainWindow)
    , controller_(controller)
{
    setWindowTitle(QStringLiteral("Configure Communications Port"));
    tarn::ui::UseFormFont(*this);
    // With this flag, closing the dialog also deletes it, so nothing may use the dialog after it
    // has been accepted or rejected.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* outer = new QGroupBox(QStringLiteral(" PC Communications Port Settings "));
    auto* grid = new QGridLayout(outer);
    // Each list's item order must match the controller's static lists, because PortChoice carries
    // indices into those lists rather than text.
    cboComPort = framedList(grid, 0, 0, QStringLiteral("Serial Port"), PortDialogController::portItems());
    cmbBaud = framedList(grid, 0, 1, QStringLiteral("Baud Rate"), PortDialogController::baudItems());
    cmbParity = framedList(grid, 1, 0, QStringLiteral(" Parity "), PortDialogController::parityItems());
    cmbDataBits = framedList(grid, 1, 1, QStringLiteral(" Data Bits "), PortDialogController::dataBitsItems());
    cmbStopBits = framedList(grid, 2, 0, QStringLiteral(" Stop Bits "), PortDialogController::stopBitsItems());

    cmdOkay = new QPushButton(QStringLiteral("OK"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"));
    cmdOkay->setDefault(true);
    connect(cmdOkay, &QPushButton::clicked, this, &C_Config::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &C_Config::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOkay);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(outer);
    layout->addLayout(buttons);

    // The lists are filled before this point, so every index load() returns falls inside them;
    // load() returns 0 when a stored value is not among the entries.
    const PortChoice choice = controller_.load();
    cboComPort->setCurrentIndex(choice.port);
    cmbBaud->setCurrentIndex(choice.baud);
    cmbParity->setCurrentIndex(choice.parity);
    cmbDataBits->setCurrentIndex(choice.dataBits);
    cmbStopBits->setCurrentIndex(choice.stopBits);

    // The size is fixed once the lists hold their entries, so centring over the main window uses
    // the final size.
    adjustSize();
    CenterForm(this, mainWindow);
}

// Turning OK off also disables it as the default button, so Enter does nothing either.
void C_Config::setApplyAllowed(bool allowed)
{
    cmdOkay->setEnabled(allowed);
}

void C_Config::accept()
{
    // accept() can be reached in ways other than a click on OK, so it checks the button state
    // itself; while OK is disabled nothing is stored and the dialog stays open.
    if (!cmdOkay->isEnabled())
        return;
    PortChoice choice;
    choice.port = cboComPort->currentIndex();
    choice.baud = cmbBaud->currentIndex();
    choice.parity = cmbParity->currentIndex();
    choice.dataBits = cmbDataBits->currentIndex();
    choice.stopBits = cmbStopBits->currentIndex();
    // The choice is read and stored before QDialog::accept, which ends the dialog and, through
    // WA_DeleteOnClose, deletes it.
    controller_.ok(choice);
    QDialog::accept();
}

} // namespace tarn::loader
