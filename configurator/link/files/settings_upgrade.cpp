#include "configurator/link/files/settings_upgrade.h"

#include "configurator/link/connection/connection_state.h"
#include "configurator/link/files/file_texts.h"
#include "configurator/link/files/saved_settings_exchange.h"
#include "configurator/link/files/upgrade_backup_file.h"
#include "configurator/link/files/upgrade_port.h"
#include "configurator/link/files/upgrade_state.h"
#include "configurator/link/link_state.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/wait_box.h"
#include "platform/paths/native_files.h"
#include "platform/ui/message_box.h"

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
    b.unitIsModelA = c.link.UnitIsModelA;
    b.firmwareVersion = c.upgrade.FirmwareVersionBefore;
    b.saved = c.link.SavedSettings;
    b.read = c.upgrade.RecordRead;
    return b;
}

bool wholeBackupInMemory(const UpgradeContext& c)
{
    return !c.upgrade.RecordRead.read[0].empty() && UnreadSavedRecords(c) == 0;
}

// A restored user setting that was out of range when it was backed up.
bool userSettingsOutOfRange(const UpgradeBackup& b)
{
    for (int g = 1; g < SettingGroupCount; ++g) {
        const SettingGroup group = SettingGroup(g);
        const auto& records = b.saved.records(group);
        for (int item = 1; item <= int(records.size()); ++item)
            if (IsRestoredItem(group, item, b.unitIsModelA) && !records[std::size_t(item - 1)].inRange())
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
            if (group != SettingGroup::Calib && !IsRestoredItem(group, item, b.unitIsModelA))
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

} // namespace

void ShowUpgradePortDialog(UpgradeContext& c)
{
    c.connection.UpgradeMode = true;
    c.dialogs.ShowCommunicationsDialog();
    c.connection.UpgradeMode = false;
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
    c.upgrade.FirmwareVersionBefore = ReadFirmwareVersionNumber(c);
    ReadAndCheckSavedSettings(c);
    CloseCommPort(c);

    if (c.upgrade.CalibrationOutOfRange)
        return false;
    if (const int unread = UnreadSavedRecords(c); unread > 0) {
        tarn::ui::MessageBox(file_text::BackupIncomplete.arg(unread), file_text::UpgradeTitle, Icon::Warning);
        return false;
    }
    if (UpgradeBackupPending(c.backupFilePath)) {
        // An earlier backup whose restore did not succeed holds the settings the user
        // had; what the regulator holds now may be the loader's defaults.
        QString unreadable;
        if (LoadUpgradeBackup(c.backupFilePath, &unreadable)) {
            tarn::ui::MessageBox(file_text::EarlierBackupKept.arg(shownPath(c)), file_text::UpgradeTitle,
                                 Icon::Information);
            return true;
        }
        // One that cannot be read would restore nothing: the values just read take its
        // place, and it is kept beside them under a name of its own.
        QString why;
        const std::optional<QString> aside = SetUpgradeBackupAside(c.backupFilePath, &why);
        if (!aside) {
            tarn::ui::MessageBox(file_text::EarlierBackupInTheWay.arg(shownPath(c), unreadable, why),
                                 file_text::UpgradeTitle, Icon::Warning);
            return false;
        }
        if (!writeBackup(c))
            return false;
        tarn::ui::MessageBox(file_text::EarlierBackupSetAside.arg(shownPath(c), unreadable,
                                                                  QDir::toNativeSeparators(*aside)),
                             file_text::UpgradeTitle, Icon::Warning);
        return true;
    }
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
    if (!c.holder.isOpen())
        c.holder.port().setCommPort(backup.commPort);
    c.link.UnitIsModelA = backup.unitIsModelA;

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
    QStringList notRestored;
    if (!SendDefaultAll(c))
        notRestored << QStringLiteral("DEFAULT ALL");
    if (!SendSaveAll(c))
        notRestored << QStringLiteral("SAVE ALL");
    c.upgrade.FirmwareVersionAfter = ReadFirmwareVersionNumber(c);
    c.link.SavedSettings = backup.saved;
    c.upgrade.UserSettingsOutOfRange = userSettingsOutOfRange(backup);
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
