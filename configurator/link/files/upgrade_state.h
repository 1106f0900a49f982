// What the firmware-upgrade backup and restore keep between their steps, beside the
// saved copy of the settings in the link state.
#pragma once

#include "configurator/link/files/upgrade_unit.h"
#include "configurator/link/saved_settings.h"

#include <QDateTime>

#include <QtGlobal>

#include <array>
#include <vector>

namespace tarn::link {

// For each record of SavedSettings: whether its Value came from the regulator in the
// last pass (a record that timed out or was refused keeps an older Value).
struct SavedRecordMarks {
    std::array<std::vector<bool>, SettingGroupCount> read;

    // Every record unread, shaped like `saved`.
    void reset(const SavedSettings& saved)
    {
        for (std::size_t g = 0; g < read.size(); ++g)
            read[g].assign(saved.groups[g].size(), false);
    }
    bool wasRead(SettingGroup group, int item) const
    {
        const auto& list = read[std::size_t(int(group) - 1)];
        return item >= 1 && std::size_t(item) <= list.size() && list[std::size_t(item - 1)];
    }
    void mark(SettingGroup group, int item, bool wasReadNow)
    {
        auto& list = read[std::size_t(int(group) - 1)];
        if (item >= 1 && std::size_t(item) <= list.size())
            list[std::size_t(item - 1)] = wasReadNow;
    }
};

struct UpgradeState {
    // Set once the engineer picked the port for an upgrade in this run of the program:
    // the restore goes through that port and no other.
    bool PortChosen = false;
    UpgradeUnit Unit;     // the unit the backup read, as it named itself
    QDateTime BackupTime; // when the backup read it (UTC)
    bool IdentityConfirmed = false;
    bool UserSettingsOutOfRange = false;
    bool CalibrationOutOfRange = false;
    qint16 FirmwareVersionBefore = 0;
    qint16 FirmwareVersionAfter = 0;
    SavedRecordMarks RecordRead;
};

} // namespace tarn::link
