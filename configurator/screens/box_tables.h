// The box tables of the four settings screens, reached by screen: what the refresh, the
// offline store, the senders and the print-out read of a box. Each screen declares its
// own table next to its logic; this is where the rest of the program looks them up.
#pragma once

#include "configurator/link/screen_number.h"
#include "configurator/screens/box_rule.h"

#include <optional>
#include <utility>
#include <vector>

namespace tarn::screens {

// The screens whose boxes hold settings, in the order of their setting keys.
inline constexpr tarn::link::Screen SettingsScreens[] = {
    tarn::link::Screen::SystemConfig,
    tarn::link::Screen::Adjustments,
    tarn::link::Screen::ControlGain,
    tarn::link::Screen::Protection,
};

// The screen's box table; empty for a screen that has none.
const std::vector<BoxRule>& BoxTable(tarn::link::Screen screen);
const BoxRule* FindBox(tarn::link::Screen screen, int box);
// The setting behind a box, or nothing for a box that shows no single setting.
std::optional<BoxSetting> SettingOfBox(tarn::link::Screen screen, int box);

// The setting key of a box: the screen's key offset (0, 6, 21 or 30) plus the box.
int SettingKey(tarn::link::Screen screen, int box);
// The box a setting key names, when a box with a setting has that key.
std::optional<std::pair<tarn::link::Screen, int>> BoxOfKey(int key);

} // namespace tarn::screens
