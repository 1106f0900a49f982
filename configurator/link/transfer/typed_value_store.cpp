#include "configurator/link/transfer/typed_value_store.h"

#include "configurator/link/common/number_routines.h"
#include "configurator/link/link_state.h"
#include "configurator/link/regulator_link.h"
#include "configurator/link/transfer/screen_boxes.h"
#include "configurator/link/transfer/screen_sender.h"
#include "configurator/link/transfer/setting_values.h"
#include "configurator/link/transfer/transfer_timing.h"
#include "configurator/link/wait_box.h"
#include "platform/ui/busy_pointer.h"

#include <array>

namespace tarn::link {

namespace {

struct KeyEntry {
    int key;
    TypedValueTarget target;
};

using G = SettingGroup;

// Keys 16, 17 and 19 (the engine unloading boxes) store into the items their screen's
// sender sends, so that an entry made offline is not lost.
constexpr KeyEntry KeyTable[] = {
    {0, {G::Cnf, 14, 100}},  {1, {G::Cnf, 15, 10}},   {2, {G::Cnf, 17, 100}},  {3, {G::Cnf, 11, 10}},
    {4, {G::Cnf, 18, 1000}}, {6, {G::Set, 2, 10}},    {7, {G::Set, 6, 100}},   {8, {G::Set, 10, 10}},
    {9, {G::Set, 14, 1000}}, {10, {G::Reg, 12, 100}}, {11, {G::Cnt, 10, 100}}, {12, {G::Cnt, 3, 100}},
    {13, {G::Cnt, 8, 100}},  {14, {G::Cnt, 4, 100}},  {15, {G::Cnt, 5, 100}},  {16, {G::Cnt, 13, 100}},
    {17, {G::Cnt, 16, 100}}, {18, {G::Cnt, 14, 100}}, {19, {G::Cnt, 15, 100}}, {21, {G::Reg, 11, 100}},
    {22, {G::Reg, 4, 100}},  {23, {G::Reg, 5, 100}},  {24, {G::Reg, 6, 100}},  {25, {G::Reg, 8, 100}},
    {26, {G::Reg, 10, 100}}, {27, {G::Vpf, 8, 100}},  {28, {G::Vpf, 6, 100}},  {29, {G::Vpf, 7, 100}},
    {30, {G::Vpf, 9, 100}},  {31, {G::Lim, 5, 100}},  {32, {G::Lim, 6, 100}},  {33, {G::Reg, 7, 100}},
    {41, {G::Lim, 2, 1000}}, {42, {G::Prt, 6, 1}},    {43, {G::Prt, 13, 1}},   {44, {G::Prt, 12, 1}},
    {45, {G::Prt, 16, 10}},
};

constexpr std::array<int, 3> GainKeys{22, 23, 24};

bool IsGainKey(int key)
{
    return key >= GainKeys.front() && key <= GainKeys.back();
}

void StoreNumber(LinkState& s, const TypedValueTarget& target, const QString& text)
{
    const double number = ConvertToNumber(text, s.DecimalSeparator);
    const double scaled = ScaledDecimal(number, target.scale);
    // setItem rounds the integer groups half to even and keeps the set group as is.
    s.UnitSettings.setItem(target.group, target.item, scaled);
}

} // namespace

std::optional<TypedValueTarget> TypedValueTargetForKey(int key)
{
    for (const KeyEntry& entry : KeyTable) {
        if (entry.key == key)
            return entry.target;
    }
    return std::nullopt;
}

void StoreTextBoxValue(TransferContext& c, int key, const QString& text)
{
    tarn::ui::BusyPointer busy;
    c.waitBox.Show();

    if (IsGainKey(key)) {
        // The three AVR gains are one set: whichever box was entered, all three go in.
        for (const int gainKey : GainKeys) {
            const int box = gainKey - ControlGainKeyOffset;
            StoreNumber(c.link, *TypedValueTargetForKey(gainKey), c.screens.BoxText(ControlGainScreen, box));
        }
    } else if (const std::optional<TypedValueTarget> target = TypedValueTargetForKey(key)) {
        StoreNumber(c.link, *target, text);
    }

    c.exchange.Delay(transfer_timing::TypedStorePauseMs());
    c.waitBox.Hide();
}

} // namespace tarn::link
