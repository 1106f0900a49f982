// The configurator's shared link and settings state, under the names the rest of the
// program uses for it. One instance per program run (a test makes a fresh one); it is
// handed to the code that reads or changes it.
#pragma once

#include "configurator/link/saved_settings.h"
#include "configurator/link/settings_model.h"

#include <QChar>
#include <QString>

#include <array>

namespace tarn::link {

struct LinkState {
    tarn::link::UnitSettings UnitSettings;
    tarn::link::SavedSettings SavedSettings;

    // Connection.
    bool CommPortOpen = false;
    // The screens act on the user's changes only while set. What an exchange's result
    // does to it is decided in exchange_flags.h.
    bool EditsEnabled = false;
    qint16 TimeoutCount = 0;        // consecutive reply time-outs; counted in exchange_flags.h only
    int ReplyTimeoutMs = 1500;      // set from the timing table by InitializeGlobals
    QString ReplyBuffer;            // the reply of the last exchange
    bool CommBusy = false;          // a run of exchanges is going on (see CommBusyRun); alarm polls skip
    bool DeviceBusy = false;        // a metering-screen operation or the alarm poll talks
    // The close or Exit has begun: from then on only its own lines go to the regulator;
    // no screen sends anything, whatever has the focus or however the close was asked.
    bool Ending = false;

    // Regulator and PC port.
    QString UnitBaud = QStringLiteral("4800");
    QString PcPortSettings = QStringLiteral("2400,N,8,1");
    int ModbusAddress = 200;
    int ModbusDelay = 20;
    QString AccessLevel;
    std::array<QString, 5> UnitVersion; // elements 1 to 4 are used
    bool UnitIsModelA = false;

    // User interface.
    QChar DecimalSeparator = u'.';
    double AvrBand = 1320;

    // Metering and analysis loops.
    bool MeteringOn = false;
    bool MeteringEnabled = false;
    bool MeteringRunning = false;
    bool StepResponseRunning = false;
    bool StepResponseLoopActive = false;
    qint32 MeterCount = 0;
};

} // namespace tarn::link
