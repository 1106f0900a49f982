/*
 * Builds the port settings window and serves as its own PortSettingsView: the controller it owns
 * writes port, list and Modbus values into the widgets, and widget signals call back into the
 * controller. Radio buttons pass their fixed index to ClickPort, and the four lists forward index
 * changes unless filling_ is set. The spin boxes forward every value, and OK, Cancel and the close
 * request all end in Unload, which finishes the dialog.
 */
#include "configurator/link/connection/port_settings_dialog.h"

#include "configurator/link/connection/dialog_placement.h"
#include "configurator/link/connection/unit_port_settings.h"
#include "platform/ui/form_style.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tarn::link {

namespace {

// Creates a named combo box filled with the given entries, so its indices line up with the ones
// the controller keeps for the same list.
QComboBox* list(QWidget* parent, const QString& name, const QStringList& entries)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(entries);
    return box;
}

// Reparents inner into a titled group box, so each list gets its own frame.
QGroupBox* framed(QWidget* parent, const QString& title, QWidget* inner)
{
    auto* group = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(group);
    inner->setParent(group);
    layout->addWidget(inner);
    return group;
}

// Enabled boxes on white, disabled ones on the grey of disabled text.
void setLook(QWidget* widget, bool enabled)
{
    widget->setEnabled(enabled);
    QPalette palette = widget->palette();
    // The disabled colour comes from the widget's own palette, so it follows the current style.
    palette.setColor(QPalette::Base, enabled ? QColor(Qt::white) : palette.color(QPalette::Disabled, QPalette::Text));
    widget->setPalette(palette);
}

} // namespace

// The controller only stores the context and the view here; the widgets are created below and
// filled later by Load.
PortSettingsDialog::PortSettingsDialog(ConnectionContext context, QWidget* mainWindow)
    : QDialog(mainWindow), controller_(context, *this)
{
    setWindowTitle(QStringLiteral("Communication Port Settings"));
    tarn::ui::UseFormFont(*this);
    auto* outer = new QVBoxLayout(this);
    auto* main = new QGroupBox(QStringLiteral("TarnQ750 Communication Settings"), this);
    outer->addWidget(main);
    auto* layout = new QVBoxLayout(main);

    auto* portFrame = new QGroupBox(QStringLiteral("Serial Port"), main);
    auto* portLayout = new QHBoxLayout(portFrame);
    const char* captions[] = {"COM0 RS-232", "COM1 RS-232", "COM2 RS-485"};
    // Each radio button captures its own index, 0 to 2, which matches the controller's port
    // numbering.
    for (int i = 0; i < 3; ++i) {
        options_[std::size_t(i)] = new QRadioButton(QLatin1String(captions[i]), portFrame);
        options_[std::size_t(i)]->setObjectName(QStringLiteral("optPort%1").arg(i));
        portLayout->addWidget(options_[std::size_t(i)]);
        connect(options_[std::size_t(i)], &QRadioButton::clicked, this, [this, i] { controller_.ClickPort(i); });
    }
    layout->addWidget(portFrame);

    auto* lists = new QHBoxLayout;
    baud_ = list(main, QStringLiteral("cmbBaud"), UnitBaudEntries());
    parity_ = list(main, QStringLiteral("cmbParity"), UnitParityEntries());
    dataBits_ = list(main, QStringLiteral("cmbDataBits"), UnitDataBitsEntries());
    stopBits_ = list(main, QStringLiteral("cmbStopBits"), UnitStopBitsEntries());
    lists->addWidget(framed(main, QStringLiteral("Baud Rate"), baud_));
    lists->addWidget(framed(main, QStringLiteral(" Parity "), parity_));
    lists->addWidget(framed(main, QStringLiteral(" Data Bits "), dataBits_));
    lists->addWidget(framed(main, QStringLiteral(" Stop Bits "), stopBits_));
    layout->addLayout(lists);

    auto* modbus = new QGroupBox(QStringLiteral("Modbus Settings"), main);
    auto* form = new QFormLayout(modbus);
    address_ = new QSpinBox(modbus);
    address_->setObjectName(QStringLiteral("cwAddress"));
    // The address runs from 1 to 247 and the delay from 0 to 200 in steps of 10. The initial 240
    // and 10 are set before any signal is connected, so they do not reach the controller's link
    // values.
    address_->setRange(1, 247);
    address_->setValue(240);
    delay_ = new QSpinBox(modbus);
    delay_->setObjectName(QStringLiteral("cwTimeDelay"));
    delay_->setRange(0, 200);
    delay_->setSingleStep(10);
    delay_->setValue(10);
    form->addRow(QStringLiteral("Address"), address_);
    form->addRow(QStringLiteral("Response Time Delay (ms)"), delay_);
    layout->addWidget(modbus);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOkay"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);

    // currentIndexChanged also fires when the controller sets a list itself; filling_ keeps those
    // changes from being forwarded back.
    auto forward = [this](QComboBox* box, void (PortSettingsController::*select)(int)) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, select](int index) {
            if (!filling_)
                (controller_.*select)(index);
        });
    };
    forward(baud_, &PortSettingsController::SelectBaud);
    forward(parity_, &PortSettingsController::SelectParity);
    forward(dataBits_, &PortSettingsController::SelectDataBits);
    forward(stopBits_, &PortSettingsController::SelectStopBits);
    // The spin boxes are not guarded, so ShowModbus writing them also calls SetModbusAddress and
    // SetModbusDelay with the same values.
    connect(address_, &QSpinBox::valueChanged, this, [this](int v) { controller_.SetModbusAddress(v); });
    connect(delay_, &QSpinBox::valueChanged, this, [this](int v) { controller_.SetModbusDelay(v); });
    connect(ok, &QPushButton::clicked, this, [this] { controller_.Ok(); });
    connect(cancel, &QPushButton::clicked, this, [this] { controller_.Cancel(); });
    PlaceByMainWindowSize(*this, mainWindow);
}

void PortSettingsDialog::SelectPortOption(int index)
{
    if (index >= 0 && index < 3)
        options_[std::size_t(index)]->setChecked(true);
}

// filling_ wraps all four index changes, so none of them is echoed to the controller's Select
// methods.
void PortSettingsDialog::SelectEntries(int baud, int parity, int dataBits, int stopBits)
{
    filling_ = true;
    baud_->setCurrentIndex(baud);
    parity_->setCurrentIndex(parity);
    dataBits_->setCurrentIndex(dataBits);
    stopBits_->setCurrentIndex(stopBits);
    filling_ = false;
    // Data bits is not among the RS-485 controls, so its look is refreshed here from its current
    // enabled state.
    setLook(dataBits_, dataBits_->isEnabled());
}

void PortSettingsDialog::SetRs485ControlsEnabled(bool enabled)
{
    // Parity, stop bits and both Modbus boxes follow the RS-485 choice; baud and data bits stay
    // enabled.
    for (QWidget* w : std::initializer_list<QWidget*>{parity_, stopBits_, address_, delay_})
        setLook(w, enabled);
}

void PortSettingsDialog::ShowModbus(int address, int delay)
{
    address_->setValue(address);
    delay_->setValue(delay);
}

void PortSettingsDialog::Unload()
{
    // OK and Cancel both end here, so the dialog's result is Accepted either way.
    done(QDialog::Accepted);
}

// Escape and the close button go through the controller's Cancel instead of QDialog's default
// rejection.
void PortSettingsDialog::reject()
{
    controller_.Cancel();
}

} // namespace tarn::link
