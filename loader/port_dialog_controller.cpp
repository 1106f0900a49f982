/*
 * Keeps the fixed entry lists of the port dialog and converts in both directions between those
 * entries and the stored communication settings. load() reads the stored port name and the
 * comma-separated settings text, then turns each value into an index, falling back to the first
 * entry. ok() turns indices back into a port number and a settings text, saves both, and then
 * applies what is stored to the serial link. Each list is built once as a function-local static
 * and is shared by the dialog and the controller.
 */
#include "loader/port_dialog_controller.h"

#include "configurator/link/common/text_routines.h"
#include "loader/loader_settings.h"
#include "loader/port_settings.h"
#include "loader/text_helpers.h"

namespace tarn::loader {
namespace {

// Returns the position of the exact text, or 0 when it is absent; for example a stored "38400" is
// not among the baud entries and selects "1200".
int indexOrFirst(const QStringList& items, const QString& wanted)
{
    const int index = int(items.indexOf(wanted));
    return index < 0 ? 0 : index;
}

// An out-of-range index falls back to the first entry; for example baud index 7 gives "1200". The
// list must not be empty.
QString item(const QStringList& items, int index)
{
    return items.value(index, items.first());
}

} // namespace

PortDialogController::PortDialogController(tarn::serial::SerialPort& serialLink)
    : serialLink_(serialLink)
{
}

const QStringList& PortDialogController::portItems()
{
    // The lambda runs once and gives "1" to "255", so port n sits at index n-1.
    static const QStringList items = [] {
        QStringList list;
        for (int n = 1; n <= 255; ++n)
            list << QString::number(n);
        return list;
    }();
    return items;
}

const QStringList& PortDialogController::baudItems()
{
    static const QStringList items{"1200", "2400", "4800", "9600", "19200"};
    return items;
}

const QStringList& PortDialogController::parityItems()
{
    static const QStringList items{"None", "Odd", "Even"};
    return items;
}

const QStringList& PortDialogController::dataBitsItems()
{
    static const QStringList items{"4", "5", "6", "7", "8"};
    return items;
}

const QStringList& PortDialogController::stopBitsItems()
{
    static const QStringList items{"1", "1.5", "2"};
    return items;
}

PortChoice PortDialogController::load() const
{
    PortChoice choice;
    // The stored port's number is looked up as text, so port 3 selects index 2, and a number
    // outside 1 to 255 selects port 1.
    choice.port = indexOrFirst(portItems(), QString::number(portNumberOf(LoadCommSetting())));

    const QString settings = LoadCommSetting(QStringLiteral("Settings"));
    // Field 0 is read as the baud rate, followed by parity, data bits and stop bits, with
    // surrounding spaces trimmed.
    const auto field = [&settings](int n) {
        return trimBlanks(tarn::link::GetDelimitedField(settings, QStringLiteral(","), n));
    };
    choice.baud = indexOrFirst(baudItems(), field(0));
    const QString parity = field(1);
    choice.parity = 0;
    // The stored text keeps parity as a single letter, so entries are matched on their first
    // letter: "E" selects index 2 ("Even"). The match is case-sensitive, and no match leaves
    // "None".
    for (int i = 0; i < parityItems().size(); ++i) {
        if (parityItems().at(i).left(1) == parity) {
            choice.parity = i;
            break;
        }
    }
    choice.dataBits = indexOrFirst(dataBitsItems(), field(2));
    choice.stopBits = indexOrFirst(stopBitsItems(), field(3));
    return choice;
}

QString PortDialogController::settingsText(const PortChoice& choice)
{
    // Parity is written as its first letter only; for example baud 3, parity 0, data bits 4 and
    // stop bits 0 give "9600,N,8,1".
    return item(baudItems(), choice.baud) + QLatin1Char(',') + item(parityItems(), choice.parity).left(1) +
           QLatin1Char(',') + item(dataBitsItems(), choice.dataBits) + QLatin1Char(',') +
           item(stopBitsItems(), choice.stopBits);
}

void PortDialogController::ok(const PortChoice& choice)
{
    // The index is converted back through the port entries, so index 2 sets port 3.
    serialLink_.setCommPort(item(portItems(), choice.port).toInt());
    // The stored name is built from the port number that the link reports after setting it, not
    // from the dialog's index.
    SaveCommSetting(QStringLiteral("COM") + QString::number(serialLink_.commPort()));
    SaveCommSetting(settingsText(choice));
    // The port is configured from what was just stored, read back through the same path used at
    // start-up.
    ApplyPortSettings(serialLink_);
}

} // namespace tarn::loader
