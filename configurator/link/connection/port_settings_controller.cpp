/*
 * Drives the port settings dialog through the PortSettingsView interface. Load reads the
 * preselected regulator port and that port's stored settings text from the registry, and for the
 * RS-485 port also asks the regulator for its Modbus values; it then pushes list indices to the
 * view. User edits come back through ClickPort and the Select and Set methods, which keep four
 * list indices here and the Modbus values in the shared ConnectionContext. Ok turns the indices
 * into a settings text, stores it under the port's device key and sends it with SendPortSettings,
 * which checks the text and reports each refusal or failed exchange in a message box.
 */
#include "configurator/link/connection/port_settings_controller.h"

#include "configurator/link/common/number_routines.h"
#include "configurator/link/connection/access_level.h"
#include "configurator/link/connection/connection_state.h"
#include "configurator/link/connection/registry_store.h"
#include "configurator/link/connection/unit_port_settings.h"
#include "configurator/link/link_state.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/regulator_link.h"
#include "platform/ui/message_box.h"

namespace tarn::link {

namespace {

// Returns the index of the first entry equal to part, comparing only the first letter of each
// entry when firstLetterOnly is set, so a stored parity "E" finds "Even" at 2. An empty or
// unmatched part gives 0, which keeps the result usable as a list index.
int entryMatching(const QStringList& entries, const QString& part, bool firstLetterOnly)
{
    if (part.isEmpty())
        return 0;
    for (int i = 0; i < entries.size(); ++i) {
        const QString entry = firstLetterOnly ? entries[i].left(1) : entries[i];
        if (entry == part)
            return i;
    }
    return 0;
}

qint16 toInt16(double value)
{
    return qint16(RoundToInt32(value));
}

// A reply containing "Bad Command" or any question mark counts as a refusal; callers test this
// before looking for the ">" prompt.
bool refusedByRegulator(const QString& reply)
{
    return reply.contains(QLatin1String("Bad Command")) || reply.contains(QLatin1Char('?'));
}

void showNotChanged()
{
    tarn::ui::MessageBox(PortSettingsController::NotChangedText(), QStringLiteral("ERROR COMMAND"),
                         tarn::ui::Icon::Warning);
}

// The exchange itself failed (refused or timed out); any other reply says nothing.
void showChangeReturnIfFailed(const ExchangeReply& reply)
{
    if (reply.failed())
        tarn::ui::MessageBox(PortSettingsController::ChangeReturnText(reply.text), QStringLiteral("ERROR"),
                             tarn::ui::Icon::Warning);
}

} // namespace

PortSettingsController::PortSettingsController(ConnectionContext context, PortSettingsView& view)
    : c_(context), view_(view)
{
}

QString PortSettingsController::NotChangedText()
{
    return QStringLiteral("The CommPort settings are not changed. Please try again.");
}

QString PortSettingsController::ChangeReturnText(const QString& reply)
{
    return QStringLiteral("Communication Settings Change return: ") + reply;
}

QString PortSettingsController::RefusedText(const QString& reason)
{
    return QStringLiteral("The port settings were not sent: %1.").arg(reason);
}

void PortSettingsController::Load()
{
    // The stored text is parsed as a number with the link's decimal separator; anything outside 0
    // to 2, negatives included, falls back to port 0.
    const QString stored = LoadDevCommPort();
    int index = 0;
    if (!stored.isEmpty())
        index = toInt16(ConvertToNumber(stored.trimmed(), c_.link.DecimalSeparator));
    if (index < 0 || index > 2)
        index = 0;
    view_.SelectPortOption(index);
    // ClickPort runs before the stored settings are read, so the parity and stop bits indices it
    // resets for an RS-232 port are replaced just below by the indices of the stored values.
    ClickPort(index);
    c_.connection.UnitPortIndex = index;

    // The port's own settings text fills the ConnectionState strings; each string is then mapped
    // to a list index, and one that matches no entry gives 0.
    LoadPortSettings(c_.connection, index);
    baud_ = entryMatching(UnitBaudEntries(), c_.connection.PortBaud, false);
    parity_ = entryMatching(UnitParityEntries(), c_.connection.PortParity, true);
    dataBits_ = entryMatching(UnitDataBitsEntries(), c_.connection.PortDataBits, false);
    stopBits_ = entryMatching(UnitStopBitsEntries(), c_.connection.PortStopBits, false);
    ShowEntries();

    // Only the RS-485 port has Modbus values, so only that port costs an exchange with the
    // regulator while loading.
    if (index == 2)
        QueryModbus();
}

// A refusal shows the not-changed message, and a reply without the ">" prompt shows the exchange
// failure if there was one; in both cases the spin boxes keep their values.
void PortSettingsController::QueryModbus()
{
    const ExchangeReply exchanged = c_.exchange.SendCommand(QStringLiteral("SG-MODBUS2"), QStringLiteral(">"),
                                                            c_.link.ReplyTimeoutMs);
    const QString& reply = exchanged.text;
    if (refusedByRegulator(reply)) {
        showNotChanged();
        return;
    }
    if (!reply.contains(QLatin1Char('>'))) {
        showChangeReturnIfFailed(exchanged);
        return;
    }
    const qsizetype equals = reply.indexOf(QLatin1Char('='));
    const qsizetype comma = reply.indexOf(QLatin1Char(','));
    // A reply without "=" before "," carries no values; the boxes keep theirs.
    if (equals < 0 || comma <= equals)
        return;
    // For a reply holding "=240,10", the address is the text between "=" and "," (240), and the
    // delay is read from at most four characters after the comma.
    c_.link.ModbusAddress = toInt16(ConvertToNumber(reply.mid(equals + 1, comma - equals - 1), c_.link.DecimalSeparator));
    c_.link.ModbusDelay = toInt16(ConvertToNumber(reply.mid(comma + 1, 4), c_.link.DecimalSeparator));
    view_.ShowModbus(c_.link.ModbusAddress, c_.link.ModbusDelay);
}

void PortSettingsController::ShowEntries()
{
    view_.SelectEntries(baud_, parity_, dataBits_, stopBits_);
}

// Any index other than 1 or 2 is treated as port 0. On the RS-232 ports, parity and stop bits go
// back to their first entries, None and 1, and are shown before those lists are greyed out.
void PortSettingsController::ClickPort(int index)
{
    c_.connection.UnitPortIndex = index == 2 ? 2 : index == 1 ? 1 : 0;
    const bool rs485 = c_.connection.UnitPortIndex == 2;
    if (!rs485) {
        parity_ = 0;
        stopBits_ = 0;
        ShowEntries();
    }
    view_.SetRs485ControlsEnabled(rs485);
}

// Out-of-range indices, such as the -1 a combo box reports when it is cleared, are ignored, so
// ChosenSettingsText can always index the lists.
void PortSettingsController::SelectBaud(int index)
{
    if (index >= 0 && index < UnitBaudEntries().size())
        baud_ = index;
}

void PortSettingsController::SelectParity(int index)
{
    if (index >= 0 && index < UnitParityEntries().size())
        parity_ = index;
}

void PortSettingsController::SelectDataBits(int index)
{
    if (index >= 0 && index < UnitDataBitsEntries().size())
        dataBits_ = index;
}

void PortSettingsController::SelectStopBits(int index)
{
    if (index >= 0 && index < UnitStopBitsEntries().size())
        stopBits_ = index;
}

void PortSettingsController::SetModbusAddress(int value)
{
    c_.link.ModbusAddress = qint16(value);
}

void PortSettingsController::SetModbusDelay(int value)
{
    c_.link.ModbusDelay = qint16(value);
}

// Parity contributes only its first letter: indices 3, 2, 0 and 1 give "9600,E,8,2", the form
// ParseUnitPortSettings accepts.
QString PortSettingsController::ChosenSettingsText() const
{
    return UnitBaudEntries()[baud_] + QLatin1Char(',') + UnitParityEntries()[parity_].left(1) + QLatin1Char(',') +
           UnitDataBitsEntries()[dataBits_] + QLatin1Char(',') + UnitStopBitsEntries()[stopBits_];
}

// The text is stored for the port before it is sent, and the dialog closes whatever
// SendPortSettings returns; failures reach the user only through its message boxes.
void PortSettingsController::Ok()
{
    const int port = c_.connection.UnitPortIndex;
    const QString text = ChosenSettingsText();
    SaveDeviceCommSetting(port, text);
    SendPortSettings(port, text);
    view_.Unload();
}

void PortSettingsController::Cancel()
{
    view_.Unload();
}

bool PortSettingsController::SendPortSettings(int unitPort, const QString& settingsText)
{
    QString why;
    // Processing stops here for a text that does not parse, or for a port number UnitPortCommand
    // has no command for; the reason shown says which of the two it was.
    const std::optional<UnitPortSettings> settings = ParseUnitPortSettings(settingsText, &why);
    const QString command = settings ? UnitPortCommand(unitPort, *settings) : QString();
    if (!settings || command.isEmpty()) {
        if (settings)
            why = QStringLiteral("the regulator has no port %1").arg(unitPort);
        tarn::ui::MessageBox(RefusedText(why), QStringLiteral("Input Error"), tarn::ui::Icon::Warning);
        return false;
    }

    c_.connection.UnitPortIndex = unitPort;
    // The access level is refreshed before the command goes out.
    c_.link.AccessLevel = QueryAccessLevel(c_.exchange, c_.link);
    // For the front port, the link's baud and PC settings are updated first, so the local serial
    // port can be switched to them right after the reply.
    if (unitPort == 0) {
        c_.link.UnitBaud = settings->baud;
        c_.link.PcPortSettings = settingsText;
    }
    const ExchangeReply exchanged = c_.exchange.SendCommand(command, QStringLiteral(">"), c_.link.ReplyTimeoutMs);
    const QString& reply = exchanged.text;
    // The front port follows whatever the regulator answered: it may already run at
    // the new speed.
    if (unitPort == 0 && c_.holder.hasPort())
        c_.holder.port().setSettings(c_.link.PcPortSettings);

    if (refusedByRegulator(reply)) {
        showNotChanged();
        return false;
    }
    // Without a prompt, a reply mentioning "FRONT RS-232 PORT" still counts as success; any other
    // reply reports the failed exchange if there was one.
    if (!reply.contains(QLatin1Char('>'))) {
        if (reply.contains(QLatin1String("FRONT RS-232 PORT")))
            return true;
        showChangeReturnIfFailed(exchanged);
        return false;
    }
    // Ports 0 and 1 are done at this point; port 2 goes on to send the Modbus address and delay,
    // for example "SG-MODBUS2=240,10".
    if (unitPort != 2)
        return true;

    const QString modbus = QStringLiteral("SG-MODBUS2=%1,%2").arg(c_.link.ModbusAddress).arg(c_.link.ModbusDelay);
    const ExchangeReply modbusReply = c_.exchange.SendCommand(modbus, QStringLiteral(">"), c_.link.ReplyTimeoutMs);
    // For the Modbus command, "Out of Range" counts as a refusal as well.
    if (refusedByRegulator(modbusReply.text) || modbusReply.text.contains(QLatin1String("Out of Range"))) {
        showNotChanged();
        return false;
    }
    if (modbusReply.text.contains(QLatin1Char('>')))
        return true;
    showChangeReturnIfFailed(modbusReply);
    return false;
}

} // namespace tarn::link
