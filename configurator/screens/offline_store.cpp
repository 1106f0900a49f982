/*
 * Stores a typed box value in the link's typed-value store, with a busy pointer and the wait box
 * shown throughout. The setting key is turned back into a screen and box through BoxOfKey. A key
 * that names no box with a setting stores nothing but still waits out the pause. Control Gain
 * boxes 1 to 3 are stored together, each taken from its current text on the screen.
 */
#include "configurator/screens/offline_store.h"

#include "configurator/link/regulator_link.h"
#include "configurator/link/link_state.h"
#include "configurator/link/transfer/transfer_timing.h"
#include "configurator/link/transfer/typed_value_store.h"
#include "configurator/link/wait_box.h"
#include "configurator/screens/box_tables.h"
#include "configurator/screens/screen_boxes.h"
#include "platform/ui/busy_pointer.h"

namespace tarn::screens {

namespace {

using tarn::link::Screen;

// The AVR gain boxes of the Control Gain screen: one set, stored together.
constexpr int FirstGainBox = 1;
constexpr int LastGainBox = 3;

bool IsGainBox(const std::pair<Screen, int>& box)
{
    return box.first == Screen::ControlGain && box.second >= FirstGainBox && box.second <= LastGainBox;
}

void Store(ScreenTraffic& c, const BoxSetting& setting, const QString& text)
{
    tarn::link::StoreTypedValue(c.link, setting.group, setting.item, setting.scale, text);
}

} // namespace

std::optional<BoxSetting> TypedValueTargetForKey(int key)
{
    const std::optional<std::pair<Screen, int>> box = BoxOfKey(key);
    // Yields nothing when the key maps to no box that carries a setting.
    return box ? SettingOfBox(box->first, box->second) : std::nullopt;
}

void StoreTextBoxValue(ScreenTraffic& c, int key, const QString& text)
{
    tarn::ui::BusyPointer busy;
    c.waitBox.Show();

    if (const std::optional<std::pair<Screen, int>> box = BoxOfKey(key)) {
        if (IsGainBox(*box)) {
            // The three AVR gains are one set: whichever box was entered, all three go in.
            for (int gain = FirstGainBox; gain <= LastGainBox; ++gain)
                Store(c, *SettingOfBox(Screen::ControlGain, gain),
                      c.screens.BoxText(Screen::ControlGain, gain));
        } else {
            // BoxOfKey returned this box only because it has a setting, so this lookup yields one.
            Store(c, *SettingOfBox(box->first, box->second), text);
        }
    }

    // The pause runs whether or not anything was stored.
    c.exchange.Delay(tarn::link::transfer_timing::TypedStorePauseMs());
    c.waitBox.Hide();
}

} // namespace tarn::screens
