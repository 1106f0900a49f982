// The regulator's settings as the configurator holds them: one array per settings group,
// in the regulator's own integer units (the set group keeps doubles). Item n of a group
// is element n-1 of its array.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace tarn::link {

enum class SettingGroup : int { Cnf = 1, Sys = 2, Set = 3, Cnt = 4, Lim = 5, Reg = 6, Prt = 7, Vpf = 8, Calib = 9 };

inline constexpr int SettingGroupCount = 9;

// "cnf", "sys", ..., "Calib": element g-1 is the word of group g.
const QStringList& GroupNames();
// The group words of the upgrade path: "CNF", ..., "VPF", "CAL".
const QStringList& UpgradeGroupNames();
QString GroupWord(SettingGroup group);

// "Read ", "Edit ", ...: eleven entries, the last one empty.
const QStringList& CommandWords();

// Items the model holds per group.
int ItemCount(SettingGroup group);

std::optional<SettingGroup> SettingGroupFromNumber(int number);

struct UnitSettings {
    std::array<qint32, 18> CnfValues{};
    std::array<qint32, 18> SysValues{};
    std::array<double, 17> SetValues{};
    std::array<qint32, 16> CntValues{};
    std::array<qint32, 8> LimValues{};
    std::array<qint32, 12> RegValues{};
    std::array<qint32, 16> PrtValues{};
    std::array<qint32, 9> VpfValues{};
    std::array<qint32, 1> CalibValues{};

    // Item access by group and item number (from 1); nothing for an item the group
    // does not hold, and a store outside the group changes nothing.
    std::optional<double> item(SettingGroup group, int item) const;
    bool setItem(SettingGroup group, int item, double value); // integer groups round half to even
};

// Every group's start values, as the configurator shows them before anything is read.
void ApplyDefaultSettings(UnitSettings& settings);

} // namespace tarn::link
