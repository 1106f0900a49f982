// The "Communication Port Settings" dialog: the user picks one of the regulator's
// three ports and its line settings (and, for the RS-485 port, the Modbus address and
// response delay); OK stores the choice and sends it to the regulator.
#pragma once

#include "configurator/link/connection/connection_context.h"

#include <QString>

namespace tarn::link {

class PortSettingsView {
public:
    virtual ~PortSettingsView() = default;
    virtual void SelectPortOption(int index) = 0;
    // Selected entries of the baud, parity, data bits and stop bits lists.
    virtual void SelectEntries(int baud, int parity, int dataBits, int stopBits) = 0;
    // RS-485: parity, stop bits and the Modbus boxes enabled on white; RS-232: greyed.
    virtual void SetRs485ControlsEnabled(bool enabled) = 0;
    virtual void ShowModbus(int address, int delay) = 0;
    virtual void Unload() = 0;
};

class PortSettingsController {
public:
    PortSettingsController(ConnectionContext context, PortSettingsView& view);

    static QString NotChangedText();
    static QString ChangeReturnText(const QString& reply);
    static QString RefusedText(const QString& reason);

    void Load();
    void ClickPort(int index);
    void SelectBaud(int index);
    void SelectParity(int index);
    void SelectDataBits(int index);
    void SelectStopBits(int index);
    void SetModbusAddress(int value);
    void SetModbusDelay(int value);
    void Ok();
    void Cancel();

    // The chosen settings as text, "9600,E,8,2".
    QString ChosenSettingsText() const;

    // Sends `settingsText` to regulator port `unitPort` (and, for the RS-485 port, the
    // Modbus values). A text that is not of the allowed form is refused with a message
    // and nothing is sent. True when the regulator took everything.
    bool SendPortSettings(int unitPort, const QString& settingsText);

private:
    void QueryModbus();
    void ShowEntries();

    ConnectionContext c_;
    PortSettingsView& view_;
    int baud_ = 0;
    int parity_ = 0;
    int dataBits_ = 0;
    int stopBits_ = 0;
};

} // namespace tarn::link
