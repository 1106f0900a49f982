// The texts the settings traffic shows, in one place.
#pragma once

#include <QString>

namespace tarn::link::transfer_text {

// Title of SendSetting's send-error box.
inline const QString ProgramTitle = QStringLiteral("TarnQ750");
// Title of the communications-return boxes in the reader and the sender.
inline const QString ErrorTitle = QStringLiteral("ERROR");
// The reply's own text is appended after this prefix.
inline const QString CommunicationsReturn = QStringLiteral("Communications return: ");
// Shown by SendSetting when the reply does not echo the edit line.
inline const QString SendError = QStringLiteral("There was an error while sending data to the unit.");
inline const QString PortNotOpen = QStringLiteral("Comm Port is not open!   Please logon the TarnQ750.");
inline const QString MeteringRuns = QStringLiteral("Use pull-down menu Metering to Disable Metering.");
inline const QString NotResponding = QStringLiteral("Comm Port is not responding.");
inline const QString CommunicationErrorTitle = QStringLiteral("Communication Error");
inline const QString SerialPortClosed = QStringLiteral("Communication port is not open");
inline const QString SendDataTitle = QStringLiteral("Send data to ORVA");
inline const QString SaveFailed = QStringLiteral("The settings were not saved into EEPROM. ");

// Wait box captions; the reading caption has the same text as WaitBoxRestingCaption, so a box at
// rest reads the same as one reading.
inline const QString CheckingCaption = QStringLiteral("Checking TarnQ750 comm");
inline const QString SendingCaption = QStringLiteral("Sending to TarnQ750");
inline const QString ReadingCaption = QStringLiteral("Reading from TarnQ750");
inline const QString SavingCaption = QStringLiteral("Saving to EEPROM");
inline const QString AllSentCaption = QStringLiteral("All data has been transfered.");

} // namespace tarn::link::transfer_text
