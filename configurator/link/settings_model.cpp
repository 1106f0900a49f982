/*
 * Holds the group and command word tables and gives UnitSettings uniform item access. The set
 * group reads and writes its doubles directly, while every other group goes through a span over
 * its integer array, widening to double on read and rounding on write. ApplyDefaultSettings writes
 * every item through that same setItem path.
 */
#include "configurator/link/settings_model.h"

#include "configurator/link/common/number_routines.h"
#include "configurator/link/defaults/settings_defaults.h"

#include <span>

namespace tarn::link {

const QStringList& GroupNames()
{
    static const QStringList names = {"cnf", "sys", "set", "cnt", "lim", "reg", "prt", "vpf", "Calib"};
    return names;
}

const QStringList& UpgradeGroupNames()
{
    static const QStringList names = {"CNF", "SYS", "SET", "CNT", "LIM", "REG", "PRT", "VPF", "CAL"};
    return names;
}

QString GroupWord(SettingGroup group)
{
    // Group numbers start at 1, so SettingGroup::Set (3) reads element 2, "set".
    return GroupNames().at(int(group) - 1);
}

const QStringList& CommandWords()
{
    static const QStringList words = {"Read ", "Edit ", "Save ", "Default", "Meter", "Login ",
                                      "Exit", "Passwd ", "Access", "Help", ""};
    return words;
}

int ItemCount(SettingGroup group)
{
    // Counts come from the array sizes of a default UnitSettings, so they follow the struct; Lim
    // gives 8, Calib gives 1.
    static const UnitSettings shape;
    switch (group) {
    case SettingGroup::Cnf: return int(shape.CnfValues.size());
    case SettingGroup::Sys: return int(shape.SysValues.size());
    case SettingGroup::Set: return int(shape.SetValues.size());
    case SettingGroup::Cnt: return int(shape.CntValues.size());
    case SettingGroup::Lim: return int(shape.LimValues.size());
    case SettingGroup::Reg: return int(shape.RegValues.size());
    case SettingGroup::Prt: return int(shape.PrtValues.size());
    case SettingGroup::Vpf: return int(shape.VpfValues.size());
    case SettingGroup::Calib: return int(shape.CalibValues.size());
    }
    return 0;
}

std::optional<SettingGroup> SettingGroupFromNumber(int number)
{
    if (number < 1 || number > SettingGroupCount)
        return std::nullopt;
    return SettingGroup(number);
}

namespace {

std::span<const qint32> integers(const UnitSettings& s, SettingGroup group)
{
    switch (group) {
    case SettingGroup::Cnf: return s.CnfValues;
    case SettingGroup::Sys: return s.SysValues;
    case SettingGroup::Cnt: return s.CntValues;
    case SettingGroup::Lim: return s.LimValues;
    case SettingGroup::Reg: return s.RegValues;
    case SettingGroup::Prt: return s.PrtValues;
    case SettingGroup::Vpf: return s.VpfValues;
    case SettingGroup::Calib: return s.CalibValues;
    // Set has no integer array and yields an empty span; item and setItem deal with Set before
    // calling here.
    case SettingGroup::Set: break;
    }
    return {};
}

std::span<qint32> integers(UnitSettings& s, SettingGroup group)
{
    // Reuses the const switch and casts the constness back off; the span points into the non-const
    // s, so writes through it are valid.
    const std::span<const qint32> view = integers(static_cast<const UnitSettings&>(s), group);
    return {const_cast<qint32*>(view.data()), view.size()};
}

} // namespace

std::optional<double> UnitSettings::item(SettingGroup group, int item) const
{
    // With Lim's 8 items, items 1 to 8 are read and item 9 or 0 gives nothing.
    if (item < 1 || item > ItemCount(group))
        return std::nullopt;
    if (group == SettingGroup::Set)
        return SetValues[std::size_t(item - 1)];
    return double(integers(*this, group)[std::size_t(item - 1)]);
}

bool UnitSettings::setItem(SettingGroup group, int item, double value)
{
    if (item < 1 || item > ItemCount(group))
        return false;
    if (group == SettingGroup::Set)
        SetValues[std::size_t(item - 1)] = value;
    else
        integers(*this, group)[std::size_t(item - 1)] = RoundToInt32(value);
    return true;
}

void ApplyDefaultSettings(UnitSettings& settings)
{
    for (const settings::GroupSpec& spec : settings::settingGroups()) {
        const auto group = SettingGroupFromNumber(spec.number);
        // Table entries whose number names no group are skipped.
        if (!group)
            continue;
        // Every item the model holds is written; items the spec lacks become 0.
        for (int item = 1; item <= ItemCount(*group); ++item) {
            const settings::ItemSpec* itemSpec = spec.item(item);
            settings.setItem(*group, item, itemSpec ? itemSpec->defaultValue : 0.0);
        }
    }
}

} // namespace tarn::link
