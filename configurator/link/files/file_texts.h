// The texts the settings files and the upgrade backup show, in one place.
#pragma once

#include <QString>

namespace tarn::link::file_text {

inline const QString ProgramTitle = QStringLiteral("TarnQ750");

// Settings files.
inline const QString OpenFilter = QStringLiteral("TarnQ750 data files (*.TARN) |*.TARN| All Files (*.*) |*.*||");
inline const QString SaveFilter = QStringLiteral("TarnQ750 Files (*.TARN) |*.tarn|All Files (*.*) |*.*||");
inline const QString NewerLayout = QStringLiteral("The File is saved by newer version of PC Software.");
inline const QString DataFormatError =
    QStringLiteral("This file cannot be loaded into TALLIS-TarnQ750-32 because of the data format error. "
                   "Please create a new file using save button.");
inline const QString DataFormatErrorTitle = QStringLiteral("Data Format Error");
// %1: where the file is wrong.
inline const QString DamagedFile = QStringLiteral(
    "This file cannot be loaded because it is damaged or incomplete (%1). The current settings were not changed.");
// %1: the file, %2: why.
inline const QString UnreadableFile = QStringLiteral("The file %1 cannot be read: %2");
inline const QString SaveQuestion = QStringLiteral("Do you want to save the current settings into a TarnQ750 data file?\r\n");
// %1: the file, %2: why.
inline const QString SaveFailed =
    QStringLiteral("The settings were not saved: the file %1 could not be written (%2).");
inline const QString SendQuestion = QStringLiteral(
    "WARNING: Poor system performance or equipment damage may result from improper PID numbers or on-line data "
    "file transfers.   TarnQ750 unit must be disconnected from the Generator and Bus before you transfer files. "
    "Do you want to send this data into TarnQ750?");
inline const QString NotSent = QStringLiteral(
    "Only the current screen settings will change with this data, but not sending to the TarnQ750.");
inline const QString SendingFileCaption = QStringLiteral("Sending a file into the TarnQ750");
inline const QString EepromQuestion = QStringLiteral("Do you want to save the current settings into EEPROM?\r\n");
inline const QString EepromTitle = QStringLiteral("Save to EEPROM?");
inline const QString SavingCaption = QStringLiteral("Saving to EEPROM");
inline const QString NotResponding = QStringLiteral("Comm Port is not responding.");
inline const QString CommunicationErrorTitle = QStringLiteral("Communication Error");

// Upgrade backup and restore.
inline const QString UpgradeTitle = QStringLiteral("Tarn-Q750 Embedded Software Uploading");
inline const QString PortAlreadyOpen = QStringLiteral("Port already open. Close the port and try again. ");
inline const QString PortAlreadyOpenTitle = QStringLiteral("Tarn Q750");
inline const QString PortInUse = QStringLiteral(
    "The selected COM port is either not supported or is being used by another device, select another port.");
inline const QString CouldNotOpen = QStringLiteral("Could not open comm port");
inline const QString OpeningCaption = QStringLiteral("Opening Comm Port");
inline const QString CheckingCaption = QStringLiteral("Reading & Checking Settings");
inline const QString SendingSavedCaption = QStringLiteral("Sending Saved Settings");
inline const QString UserSettingsOutOfRange = QStringLiteral(
    "Some user settings are out of range. So the default settings are used. The original settings has to be "
    "reconfigured");
inline const QString UserSettingsOutOfRangeTitle = QStringLiteral("Orva K9");
// %1: how many values did not answer.
inline const QString BackupIncomplete = QStringLiteral(
    "%1 settings could not be read from the unit. The firmware upgrade was stopped, so that no settings are lost.");
// %1: the backup file, %2: why.
inline const QString BackupNotKept = QStringLiteral(
    "The settings backup could not be written to %1 (%2). The firmware upgrade was stopped, so that no settings "
    "are lost.");
// %1: the backup file, %2: why it cannot be read, %3: where it was put.
inline const QString EarlierBackupSetAside = QStringLiteral(
    "The settings backup of an earlier upgrade in %1 cannot be read (%2). It was kept as %3, and the settings "
    "just read from the unit are the backup restored after this upgrade.");
// %1: the backup file, %2: when it was read, %3: the unit it was read from, %4: the unit
// attached now, %5: KeptBackupSameUnit or KeptBackupUnitAtDefaults.
inline const QString KeptBackupQuestion = QStringLiteral(
    "The settings backup in %1 was read on %2 from %3, and it was never restored. The unit attached now is %4%5.\r\n"
    "Restore that backup into this unit after the upgrade?\r\n"
    "Yes: it is restored after this upgrade.\r\n"
    "No: it is set aside, and the settings just read from this unit are restored.");
inline const QString KeptBackupSameUnit = QStringLiteral(", which names itself as that unit did");
inline const QString KeptBackupUnitAtDefaults = QStringLiteral(
    ", which holds the loader's default settings, as a unit does after an upgrade that was cut off");
// %1: where the earlier backup was put.
inline const QString KeptBackupNotRestored = QStringLiteral(
    "The earlier settings backup was set aside as %1. The settings just read from the unit are the backup restored "
    "after this upgrade.");
// %1: the backup file, %2: the unit it was read from, %3: when, %4: the unit attached now,
// %5: where it was put.
inline const QString KeptBackupOfOtherUnit = QStringLiteral(
    "The settings backup of an earlier upgrade in %1 was read from %2 on %3, not from the unit attached now (%4). "
    "It is not restored into this unit: it was kept as %5, and the settings just read from this unit are the backup "
    "restored after this upgrade.");
// %1: the backup file, %2: why it could not be set aside.
inline const QString EarlierBackupNotMoved = QStringLiteral(
    "The settings backup of an earlier upgrade in %1 could not be set aside (%2). The firmware upgrade was stopped, "
    "so that no settings are lost.");
// %1: the port.
inline const QString UnitNotNamed = QStringLiteral(
    "The unit on COM%1 did not tell its model. The firmware upgrade was stopped, so that no settings are lost.");
// %1: the port, %2: the backup file.
inline const QString RestoreUnitNotNamed = QStringLiteral(
    "The unit on COM%1 did not tell its model. Nothing was sent to the unit; the settings backup is kept in %2.");
// %1: the port, %2: the unit attached there, %3: the unit the backup was read from, %4: the backup file.
inline const QString RestoreOtherUnit = QStringLiteral(
    "The unit on COM%1 is %2, but the settings backup was read from %3. Nothing was sent to the unit; the settings "
    "backup is kept in %4.");
// %1: the backup file, %2: why it cannot be read, %3: why it could not be put aside.
inline const QString EarlierBackupInTheWay = QStringLiteral(
    "The settings backup of an earlier upgrade in %1 cannot be read (%2), and it could not be set aside (%3). "
    "The firmware upgrade was stopped, so that no settings are lost.");
// %1: the backup file, %2: why.
inline const QString BackupUnreadable =
    QStringLiteral("The settings backup %1 cannot be read (%2). Nothing was sent to the unit.");
inline const QString NoBackup = QStringLiteral("There is no settings backup to restore. Nothing was sent to the unit.");
// %1: the settings not restored ("CNF 11, CAL 2"), %2: the backup file.
inline const QString RestoreIncomplete = QStringLiteral(
    "These settings could not be restored: %1. The settings backup is kept in %2, so the restore can be run again.");
// %1: the backup file.
inline const QString RestoreNotDone = QStringLiteral(
    "The settings were not restored. The settings backup is kept in %1, so the restore can be run again.");
// %1: the backup file.
inline const QString BackupNotRemoved = QStringLiteral(
    "The settings were restored, but the settings backup %1 could not be removed. Remove it before the next "
    "firmware upgrade.");
inline const QString RestoreTitle = QStringLiteral("Restore Settings");

} // namespace tarn::link::file_text
