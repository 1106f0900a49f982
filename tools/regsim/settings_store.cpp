/*
 * Holds each settings group twice, as a working copy and an EEPROM image, along with per-item
 * limits, all sized from the group specs. Items are addressed by group number and item number,
 * both counted from 1; find checks the pair, and each accessor then indexes with item - 1. Wire
 * edits go through edit, which honours the limits, while setValue ignores them. loadDefaults,
 * saveToEeprom and powerCycle copy whole groups between the factory values, the working copy and
 * the image.
 */
#include "tools/regsim/settings_store.h"

#include <QJsonArray>

#include <cmath>

namespace tarn::regsim {
namespace {

qint32 factoryValue(const settings::ItemSpec& spec)
{
    // Rounds in the current rounding mode, normally to the nearest value with ties to even, so a
    // default of 2.5 gives 2.
    return static_cast<qint32>(std::nearbyint(spec.defaultValue));
}

QJsonValue optionalNumber(const std::optional<qint32>& v)
{
    // An absent limit becomes JSON null.
    return v ? QJsonValue(*v) : QJsonValue();
}

} // namespace

SettingsStore::SettingsStore()
{
    for (const settings::GroupSpec& spec : settings::settingGroups()) {
        // Group numbers count from 1, so group 1 fills slot 0; all three vectors are sized to the
        // spec's regulatorItems.
        Group& g = groups_[static_cast<std::size_t>(spec.number - 1)];
        g.spec = &spec;
        g.working.resize(static_cast<std::size_t>(spec.regulatorItems));
        g.limits.resize(static_cast<std::size_t>(spec.regulatorItems));
    }
    // The save is needed, because the EEPROM vectors start empty and a power cycle before any save
    // would otherwise empty the working copy.
    loadDefaults();
    saveToEeprom();
}

const SettingsStore::Group* SettingsStore::find(int group, int item) const
{
    // Out-of-range numbers on either side give null, which each caller turns into its own failure
    // value.
    if (group < 1 || group > settings::kGroupCount)
        return nullptr;
    const Group& g = groups_[static_cast<std::size_t>(group - 1)];
    if (item < 1 || item > g.spec->regulatorItems)
        return nullptr;
    return &g;
}

SettingsStore::Group* SettingsStore::find(int group, int item)
{
    // Reuses the const lookup and drops the const again, since the caller holds a non-const store.
    return const_cast<Group*>(std::as_const(*this).find(group, item));
}

bool SettingsStore::hasItem(int group, int item) const
{
    return find(group, item) != nullptr;
}

std::optional<qint32> SettingsStore::value(int group, int item) const
{
    const Group* g = find(group, item);
    if (g == nullptr)
        return std::nullopt;
    return g->working[static_cast<std::size_t>(item - 1)];
}

EditOutcome SettingsStore::edit(int group, int item, qint32 value)
{
    Group* g = find(group, item);
    if (g == nullptr)
        return EditOutcome::NoSuchItem;
    const auto index = static_cast<std::size_t>(item - 1);
    const ItemLimits& lim = g->limits[index];
    if (lim.readOnly)
        return EditOutcome::ReadOnly;
    // Limits clamp rather than refuse: with min 950 and max 6000, an edit to 7000 stores 6000 and
    // still reports Stored.
    if (lim.min && value < *lim.min)
        value = *lim.min;
    if (lim.max && value > *lim.max)
        value = *lim.max;
    g->working[index] = value;
    return EditOutcome::Stored;
}

bool SettingsStore::setValue(int group, int item, qint32 value, bool alsoEeprom)
{
    Group* g = find(group, item);
    if (g == nullptr)
        return false;
    const auto index = static_cast<std::size_t>(item - 1);
    g->working[index] = value;
    // Without alsoEeprom only the working copy changes, so the next power cycle undoes the change.
    if (alsoEeprom)
        g->eeprom[index] = value;
    return true;
}

bool SettingsStore::setLimits(int group, int item, const ItemLimits& limits)
{
    Group* g = find(group, item);
    // A min above the max is refused and the old limits stay; one-sided limits are not compared.
    // The current value is not re-clamped to the new limits.
    if (g == nullptr || (limits.min && limits.max && *limits.min > *limits.max))
        return false;
    g->limits[static_cast<std::size_t>(item - 1)] = limits;
    return true;
}

std::optional<ItemLimits> SettingsStore::limits(int group, int item) const
{
    const Group* g = find(group, item);
    if (g == nullptr)
        return std::nullopt;
    return g->limits[static_cast<std::size_t>(item - 1)];
}

void SettingsStore::loadDefaults()
{
    for (Group& g : groups_) {
        // Only the working copy takes the factory values; the EEPROM image keeps what was last
        // saved.
        for (std::size_t i = 0; i < g.working.size(); ++i)
            g.working[i] = factoryValue(g.spec->items[i]);
    }
}

void SettingsStore::saveToEeprom()
{
    for (Group& g : groups_)
        g.eeprom = g.working;
}

void SettingsStore::powerCycle()
{
    for (Group& g : groups_)
        g.working = g.eeprom;
}

QJsonObject SettingsStore::toJson() const
{
    QJsonObject out;
    for (const Group& g : groups_) {
        QJsonArray working;
        QJsonArray eeprom;
        QJsonArray limits;
        for (std::size_t i = 0; i < g.working.size(); ++i) {
            working.append(g.working[i]);
            eeprom.append(g.eeprom[i]);
            const ItemLimits& lim = g.limits[i];
            // Only items with a limit or the read-only flag are listed, numbered from 1; a group
            // with none leaves out the limits key.
            if (lim.min || lim.max || lim.readOnly) {
                limits.append(QJsonObject{{"item", static_cast<int>(i + 1)},
                                          {"min", optionalNumber(lim.min)},
                                          {"max", optionalNumber(lim.max)},
                                          {"readOnly", lim.readOnly}});
            }
        }
        QJsonObject group{{"working", working}, {"eeprom", eeprom}};
        if (!limits.isEmpty())
            group.insert("limits", limits);
        out.insert(QString::fromLatin1(g.spec->word.data(), static_cast<qsizetype>(g.spec->word.size())), group);
    }
    return out;
}

} // namespace tarn::regsim
