/*
 * Looks up the box table each settings screen's controller declares, and maps between a screen's
 * box and a single setting key by adding a per-screen offset. BoxOfKey inverts SettingKey by
 * trying the settings screens in the order of SettingsScreens and taking the first one whose table
 * gives the resulting box a setting.
 */
#include "configurator/screens/box_tables.h"

#include "configurator/screens/adjustments_controller.h"
#include "configurator/screens/control_gain_controller.h"
#include "configurator/screens/protection_controller.h"
#include "configurator/screens/system_config_controller.h"

namespace tarn::screens {

using tarn::link::Screen;

const std::vector<BoxRule>& BoxTable(Screen screen)
{
    // The empty table is static so the reference returned for Analysis and Metering outlives the
    // call.
    static const std::vector<BoxRule> none;
    switch (screen) {
    case Screen::SystemConfig: return SystemConfigController::Boxes();
    case Screen::Adjustments: return AdjustmentsController::Boxes();
    case Screen::ControlGain: return ControlGainController::Boxes();
    case Screen::Protection: return ProtectionController::Boxes();
    case Screen::Analysis:
    case Screen::Metering: break;
    }
    return none;
}

const BoxRule* FindBox(Screen screen, int box)
{
    for (const BoxRule& rule : BoxTable(screen)) {
        if (rule.index == box)
            return &rule;
    }
    return nullptr;
}

std::optional<BoxSetting> SettingOfBox(Screen screen, int box)
{
    const BoxRule* rule = FindBox(screen, box);
    return rule ? rule->setting : std::nullopt;
}

namespace {

// The offsets lay the four screens' boxes side by side in one key range, e.g. Control Gain box 2
// has key 21 + 2 = 23.
int KeyOffset(Screen screen)
{
    switch (screen) {
    case Screen::Adjustments: return 6;
    case Screen::ControlGain: return 21;
    case Screen::Protection: return 30;
    default: return 0;
    }
}

} // namespace

int SettingKey(Screen screen, int box)
{
    return KeyOffset(screen) + box;
}

std::optional<std::pair<Screen, int>> BoxOfKey(int key)
{
    for (const Screen screen : SettingsScreens) {
        // Key 23 is tried as System Config box 23, Adjustments box 17, Control Gain box 2 and
        // Protection box -7. The first of these with a setting wins, so screen order settles any
        // key that two screens could claim.
        const int box = key - KeyOffset(screen);
        if (SettingOfBox(screen, box))
            return std::make_pair(screen, box);
    }
    return std::nullopt;
}

} // namespace tarn::screens
