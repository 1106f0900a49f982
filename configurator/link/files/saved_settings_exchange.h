// Reading the regulator's settings into the upgrade copy and sending that copy back,
// over the upgrade forms of the read and edit lines ("READ CNF 5=", "EDIT CNF 5 =1").
#pragma once

#include "configurator/link/files/upgrade_context.h"
#include "configurator/link/files/upgrade_unit.h"
#include "configurator/link/settings_model.h"

#include <QString>
#include <QStringList>

namespace tarn::link {

struct SavedSettings;

// "READ CNF 5=", and "READ SYS  5=" with the two blanks the regulator's sys reader wants.
QString SavedReadLine(SettingGroup group, int item);
// "EDIT CNF 11 =1200": the value in its shortest form, at most 7 significant digits.
QString SavedEditLine(SettingGroup group, int item, float value);
// "CNF 11", as a record is named to the user.
QString SavedRecordName(SettingGroup group, int item);

// Reads one item into SavedSettings. True when the reply carried the item's value; on
// a time-out, a refusal or a reply without it the record keeps its Value.
bool ReadSavedSetting(UpgradeContext& c, SettingGroup group, int item);

// Reads every record (the skipped set items excepted) and tests it against its range,
// a record out of range or unanswered once more; marks which records were read and
// sets the two out-of-range flags from the records that were. A run of time-outs ends
// the pass: the rest stays unread. Shows the settings-error window when a calibration
// value is out of range.
void ReadAndCheckSavedSettings(UpgradeContext& c);

// Unread records of the last pass, skipped set items not counted.
int UnreadSavedRecords(const UpgradeContext& c);

// What the identity reply to "gf-ver" tells: the unit as it names itself, and the
// two-digit number after the version text's point (0 when there is none).
struct UnitIdentity {
    UpgradeUnit unit;
    qint16 firmwareVersion = 0;
};
// Asks once more when the first reply has no "VER".
UnitIdentity ReadUnitIdentity(UpgradeContext& c);
// The digits after the first "." at or past the 10th character of the text kept from
// the reply ("VER" and the 15 characters behind it).
qint16 FirmwareVersionNumberFrom(const QString& reply);

// True when the regulator answered the line (not refused, not silent).
bool SendDefaultAll(UpgradeContext& c);
bool SendSaveAll(UpgradeContext& c);

// Sends the user settings (unless UserSettingsOutOfRange, which is told to the user) and
// the 20 calibration values of SavedSettings back, then "SAVE ALL". Gives the names of
// the records and lines the regulator did not take as sent.
QStringList SendSavedSettings(UpgradeContext& c);

} // namespace tarn::link
