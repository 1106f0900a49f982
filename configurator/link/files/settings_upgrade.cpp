#include "configurator/link/files/settings_upgrade.h"

#include "configurator/link/connection/connection_state.h"
#include "configurator/link/files/file_texts.h"
#include "configurator/link/files/kept_backup.h"
#include "configurator/link/files/saved_settings_exchange.h"
#include "configurator/link/files/upgrade_backup_file.h"
#include "configurator/link/files/upgrade_port.h"
#include "configurator/link/files/upgrade_state.h"
#include "configurator/link/link_state.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/wait_box.h"
#include "platform/paths/native_files.h"
#include "platform/ui/message_box.h"

#include <QDateTime>
#include <QDir>

#include <optional>

namespace tarn::link {
namespace {

using tarn::ui::Icon;

QString shownPath(const UpgradeContext& c)
{
    return QDir::toNativeSeparators(c.backupFilePath);
}

UpgradeBackup backupFromMemory(const UpgradeContext& c)
{
    UpgradeBackup b;
    b.commPort = c.holder.hasPort() ? c.holder.port().commPort() : 1;
    b.unitIsModelA = c.upgrade.Unit.isModelA();
    b.firmwareVersion = c.upgrade.FirmwareVersionBefore;
    b.unit = c.upgrade.Unit;
    b.taken = c.upgrade.BackupTime;
    b.saved = c.link.SavedSettings;
    b.read = c.upgrade.RecordRead;
    return b;
}

bool wholeBackupInMemory(const UpgradeContext& c)
{
    return !c.upgrade.RecordRead.read[0].empty() && UnreadSavedRecords(c) == 0;
}

// A restored user setting that was out of range when it was backed up.
bool userSettingsOutOfRange(const UpgradeBackup& b, bool unitIsModelA)
{
    for (int g = 1; g < SettingGroupCount; ++g) {
        const SettingGroup group = SettingGroup(g);
        const auto& records = b.saved.records(group);
        for (int item = 1; item <= int(records.size()); ++item)
            if (IsRestoredItem(group, item, unitIsModelA) && !records[std::size_t(item - 1)].inRange())
                return true;
    }
    return false;
}

// The records the read-back must show as they were backed up.
QStringList notReadBackAsSent(const UpgradeContext& c, const UpgradeBackup& b, bool userGroupsSent)
{
    QStringList differ;
    for (int g = 1; g <= SettingGroupCount; ++g) {
        const SettingGroup group = SettingGroup(g);
        if (group != SettingGroup::Calib && !userGroupsSent)
            continue;
        const auto& records = b.saved.records(group);
        for (int item = 1; item <= int(records.size()); ++item) {
            if (group != SettingGroup::Calib && !IsRestoredItem(group, item, c.link.UnitIsModelA))
                continue;
            const SavedSettingRecord* now = c.link.SavedSettings.record(group, item);
            if (!c.upgrade.RecordRead.wasRead(group, item) || !now ||
                now->Value != records[std::size_t(item - 1)].Value)
                differ << SavedRecordName(group, item);
        }
    }
    return differ;
}

// The values read are written as the backup; the loader may start only when they are.
bool writeBackup(const UpgradeContext& c)
{
    QString error;
    if (!WriteUpgradeBackup(c.backupFilePath, backupFromMemory(c), &error)) {
        tarn::ui::MessageBox(file_text::BackupNotKept.arg(shownPath(c), error), file_text::UpgradeTitle,
                             Icon::Warning);
        return false;
    }
    return true;
}

// Gives the earlier backup a name of its own beside it; nothing, with the user told
// why, when it cannot be moved.
std::optional<QString> setEarlierBackupAside(const UpgradeContext& c, AsideReason reason, const QString& unreadable)
{
    QString why;
    const std::optional<QString> aside = SetUpgradeBackupAside(c.backupFilePath, reason, &why);
    if (!aside) {
        tarn::ui::MessageBox(reason == AsideReason::Unreadable
                                 ? file_text::EarlierBackupInTheWay.arg(shownPath(c), unreadable, why)
                                 : file_text::EarlierBackupNotMoved.arg(shownPath(c), why),
                             file_text::UpgradeTitle, Icon::Warning);
        return std::nullopt;
    }
    return QDir::toNativeSeparators(*aside);
}

// An earlier backup whose restore did not succeed holds the settings some unit had; the
// unit attached now may hold the loader's defaults, or be another unit altogether. It
// goes back only into its own unit, and only when the engineer says so; otherwise the
// values just read take its place and it is kept beside them.
bool settleEarlierBackup(UpgradeContext& c)
{
    QString unreadable;
    const std::optional<UpgradeBackup> kept = LoadUpgradeBackup(c.backupFilePath, &unreadable);
    if (!kept) {
        // One that cannot be read would restore nothing.
        const std::optional<QString> aside = setEarlierBackupAside(c, AsideReason::Unreadable, unreadable);
        if (!aside || !writeBackup(c))
            return false;
        tarn::ui::MessageBox(file_text::EarlierBackupSetAside.arg(shownPath(c), unreadable, *aside),
                             file_text::UpgradeTitle, Icon::Warning);
        return true;
    }
    const QString unitNow = DescribeUnit(c.upgrade.Unit);
    const KeptBackupFit fit = FitOfKeptBackup(*kept, c.upgrade.Unit, c.link.SavedSettings, c.upgrade.RecordRead);
    if (fit == KeptBackupFit::OtherUnit) {
        const std::optional<QString> aside = setEarlierBackupAside(c, AsideReason::OtherUnit, {});
        if (!aside || !writeBackup(c))
            return false;
        tarn::ui::MessageBox(file_text::KeptBackupOfOtherUnit.arg(shownPath(c), ShownBackupUnit(*kept),
                                                                  ShownBackupTime(*kept), unitNow, *aside),
                             file_text::UpgradeTitle, Icon::Warning);
        return true;
    }
    const QString why = fit == KeptBackupFit::SameUnit ? file_text::KeptBackupSameUnit
                                                       : file_text::KeptBackupUnitAtDefaults;
    const tarn::ui::Answer answer = tarn::ui::MessageBox(
        file_text::KeptBackupQuestion.arg(shownPath(c), ShownBackupTime(*kept), ShownBackupUnit(*kept), unitNow, why),
        file_text::UpgradeTitle, Icon::Question, tarn::ui::Buttons::YesNo, tarn::ui::Answer::No);
    if (answer == tarn::ui::Answer::Yes)
        return true;
    const std::optional<QString> aside = setEarlierBackupAside(c, AsideReason::NotRestored, {});
    if (!aside || !writeBackup(c))
        return false;
    tarn::ui::MessageBox(file_text::KeptBackupNotRestored.arg(*aside), file_text::UpgradeTitle, Icon::Information);
    return true;
}

// Why the backup must not go into the unit on the line; empty when it may.
QString unitRefused(const UpgradeContext& c, const UpgradeBackup& backup, const UpgradeUnit& now)
{
    const int port = c.holder.port().commPort();
    if (!now.named())
        return file_text::RestoreUnitNotNamed.arg(port).arg(shownPath(c));
    const bool sameModel = backup.unit ? backup.unit->sameModel(now) : backup.unitIsModelA == now.isModelA();
    if (!sameModel)
        return file_text::RestoreOtherUnit.arg(port).arg(DescribeUnit(now), ShownBackupUnit(backup), shownPath(c));
    return {};
}

} // namespace

void ShowUpgradePortDialog(UpgradeContext& c)
{
    c.connection.UpgradeMode = true;
    c.dialogs.ShowCommunicationsDialog();
    c.connection.UpgradeMode = false;
    c.upgrade.PortChosen = !c.connection.UpgradeAborted;
}

bool BackupSettingsBeforeUpgrade(UpgradeContext& c)
{
    c.link.CommBusy = true;
    ShowUpgradePortDialog(c);
    if (c.connection.UpgradeAborted)
        return false;
    OpenCommPort(c);
    if (!c.link.CommPortOpen)
        return false;
    InitSavedSettingsBounds(c.link.SavedSettings);
    c.link.TimeoutCount = 0;
    const UnitIdentity identity = ReadUnitIdentity(c);
    c.upgrade.FirmwareVersionBefore = identity.firmwareVersion;
    c.upgrade.Unit = identity.unit;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    c.upgrade.BackupTime = now.addMSecs(-now.time().msec());
    if (!identity.unit.named()) {
        CloseCommPort(c);
        tarn::ui::MessageBox(file_text::UnitNotNamed.arg(c.holder.port().commPort()), file_text::UpgradeTitle,
                             Icon::Warning);
        return false;
    }
    // The range tests and the restore follow the rules of the unit just read.
    c.link.UnitIsModelA = identity.unit.isModelA();
    ReadAndCheckSavedSettings(c);
    CloseCommPort(c);

    if (c.upgrade.CalibrationOutOfRange)
        return false;
    if (const int unread = UnreadSavedRecords(c); unread > 0) {
        tarn::ui::MessageBox(file_text::BackupIncomplete.arg(unread), file_text::UpgradeTitle, Icon::Warning);
        return false;
    }
    if (UpgradeBackupPending(c.backupFilePath))
        return settleEarlierBackup(c);
    return writeBackup(c);
}

bool RestoreSettingsAfterUpgrade(UpgradeContext& c)
{
    c.link.CommBusy = true;
    if (c.connection.UpgradeAborted)
        return false;

    UpgradeBackup backup;
    if (UpgradeBackupPending(c.backupFilePath)) {
        QString error;
        std::optional<UpgradeBackup> loaded = LoadUpgradeBackup(c.backupFilePath, &error);
        if (!loaded) {
            tarn::ui::MessageBox(file_text::BackupUnreadable.arg(shownPath(c), error), file_text::RestoreTitle,
                                 Icon::Warning);
            return false;
        }
        backup = *loaded;
    } else if (wholeBackupInMemory(c)) {
        backup = backupFromMemory(c);
    } else {
        tarn::ui::MessageBox(file_text::NoBackup, file_text::RestoreTitle, Icon::Warning);
        return false;
    }
    InitSavedSettingsBounds(backup.saved);
    // Only through the port the engineer chose for this upgrade: the port a file names
    // may now lead to another unit.
    if (!c.upgrade.PortChosen) {
        ShowUpgradePortDialog(c);
        if (c.connection.UpgradeAborted)
            return false;
    }

    c.waitBox.SetCaption(file_text::OpeningCaption);
    c.waitBox.SetProgress(0);
    c.waitBox.Show();
    OpenCommPort(c);
    c.waitBox.Hide();
    if (!c.link.CommPortOpen) {
        tarn::ui::MessageBox(file_text::RestoreNotDone.arg(shownPath(c)), file_text::RestoreTitle, Icon::Warning);
        return false;
    }

    c.link.TimeoutCount = 0;
    // The unit on the line is asked first: nothing, not even the reset to defaults, goes
    // into a unit the backup was not read from.
    const UnitIdentity identity = ReadUnitIdentity(c);
    c.upgrade.FirmwareVersionAfter = identity.firmwareVersion;
    if (const QString refused = unitRefused(c, backup, identity.unit); !refused.isEmpty()) {
        CloseCommPort(c);
        tarn::ui::MessageBox(refused, file_text::RestoreTitle, Icon::Warning);
        return false;
    }
    c.link.UnitIsModelA = identity.unit.isModelA();
    QStringList notRestored;
    if (!SendDefaultAll(c))
        notRestored << QStringLiteral("DEFAULT ALL");
    if (!SendSaveAll(c))
        notRestored << QStringLiteral("SAVE ALL");
    c.link.SavedSettings = backup.saved;
    c.upgrade.UserSettingsOutOfRange = userSettingsOutOfRange(backup, c.link.UnitIsModelA);
    const bool userGroupsSent = !c.upgrade.UserSettingsOutOfRange;
    notRestored << SendSavedSettings(c);
    ReadAndCheckSavedSettings(c);
    CloseCommPort(c);
    notRestored << notReadBackAsSent(c, backup, userGroupsSent);
    notRestored.removeDuplicates();

    if (!notRestored.isEmpty()) {
        tarn::ui::MessageBox(file_text::RestoreIncomplete.arg(notRestored.join(QStringLiteral(", ")), shownPath(c)),
                             file_text::RestoreTitle, Icon::Warning);
        return false;
    }
    if (!tarn::paths::RemoveFileAt(c.backupFilePath, nullptr))
        tarn::ui::MessageBox(file_text::BackupNotRemoved.arg(shownPath(c)), file_text::RestoreTitle, Icon::Warning);
    return true;
}

} // namespace tarn::link
