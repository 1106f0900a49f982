// The regulator's settings as the regulator holds them: a working copy that reads and
// edits act on, and the EEPROM image that "Save all" writes and a power cycle reloads.
#pragma once

#include "configurator/link/defaults/settings_defaults.h"

#include <QJsonObject>
#include <QtGlobal>

#include <array>
#include <optional>
#include <vector>

namespace tarn::regsim {

enum class EditOutcome {
    Stored,    // the value (perhaps clamped) is now the working value
    ReadOnly,  // the item refuses edits; nothing changed
    NoSuchItem,
};

struct ItemLimits {
    std::optional<qint32> min;
    std::optional<qint32> max;
    bool readOnly = false;
};

class SettingsStore {
public:
    // Working copy and EEPROM both start at the defaults.
    SettingsStore();

    bool hasItem(int group, int item) const;
    std::optional<qint32> value(int group, int item) const;

    // An edit from the wire: clamped into the item's limits, refused for a read-only item.
    EditOutcome edit(int group, int item, qint32 value);

    // Set from outside the wire (the control channel): ignores limits and read-only.
    bool setValue(int group, int item, qint32 value, bool alsoEeprom);
    bool setLimits(int group, int item, const ItemLimits& limits);
    std::optional<ItemLimits> limits(int group, int item) const;

    void loadDefaults();  // working copy := factory defaults ("DEFAULT ALL")
    void saveToEeprom();  // EEPROM := working copy ("Save all")
    void powerCycle();    // working copy := EEPROM; unsaved edits are lost

    QJsonObject toJson() const;

private:
    struct Group {
        const settings::GroupSpec* spec = nullptr;
        std::vector<qint32> working;
        std::vector<qint32> eeprom;
        std::vector<ItemLimits> limits;
    };
    const Group* find(int group, int item) const;
    Group* find(int group, int item);

    std::array<Group, settings::kGroupCount> groups_;
};

} // namespace tarn::regsim
