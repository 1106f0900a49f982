/*
 * Holds the settings screens by index and serves them to the senders through the ScreenBoxes
 * interface. Each screen is either a controller together with its view or a bare box array. Every
 * box call turns the link's Screen into an index with ScreenNumber. A screen or box that is not
 * registered is quietly ignored, and its text reads as empty. The active box index lives in the
 * shared EditingState. RefreshScreen loads the model into one screen and then always has the
 * navigation show the current screen.
 */
#include "configurator/screens/screen_set.h"

#include "configurator/link/avr_limits.h"
#include "configurator/link/link_state.h"
#include "configurator/link/main_window_services.h"
#include "configurator/screens/adjustments_controller.h"
#include "configurator/screens/box_tables.h"
#include "configurator/screens/control_gain_controller.h"
#include "configurator/link/common/number_format.h"
#include "configurator/screens/protection_controller.h"
#include "configurator/screens/system_config_controller.h"

namespace tarn::screens {

void ScreenSet::AddScreen(ScreenController& controller)
{
    // Registers the controller's view as the box array too. A later AddBoxArray for the same index
    // replaces only the array, not the controller.
    screens_[controller.ScreenIndex()] = &controller;
    boxArrays_[controller.ScreenIndex()] = &controller.View();
}

void ScreenSet::AddBoxArray(int screen, BoxArrayView& boxes)
{
    boxArrays_[screen] = &boxes;
}

ScreenController* ScreenSet::Screen(int screen) const
{
    const auto found = screens_.find(screen);
    return found == screens_.end() ? nullptr : found->second;
}

BoxArrayView* ScreenSet::Boxes(int screen) const
{
    const auto found = boxArrays_.find(screen);
    return found == boxArrays_.end() ? nullptr : found->second;
}

bool ScreenSet::HasBox(tarn::link::Screen screen, int box) const
{
    // False when no array is registered for the screen.
    const BoxArrayView* boxes = Boxes(tarn::link::ScreenNumber(screen));
    return boxes && boxes->HasBox(box);
}

QString ScreenSet::BoxText(tarn::link::Screen screen, int box) const
{
    return HasBox(screen, box) ? Boxes(tarn::link::ScreenNumber(screen))->BoxText(box) : QString();
}

void ScreenSet::SetBoxText(tarn::link::Screen screen, int box, const QString& text)
{
    if (HasBox(screen, box))
        Boxes(tarn::link::ScreenNumber(screen))->SetBoxText(box, text);
}

void ScreenSet::FocusBox(tarn::link::Screen screen, int box)
{
    if (HasBox(screen, box))
        Boxes(tarn::link::ScreenNumber(screen))->FocusBox(box);
}

void ScreenSet::RefreshTextBoxes(tarn::link::Screen screen)
{
    // Only controllers refresh; a screen added by AddBoxArray alone is left as it is.
    if (ScreenController* controller = Screen(tarn::link::ScreenNumber(screen)))
        controller->RefreshTextBoxes();
}

void RefreshScreen(ScreenSet& screens, tarn::link::LinkState& link, tarn::link::ScreenNavigation& navigation,
                   tarn::link::MeteringControl& meteringControl, tarn::link::Screen refreshed)
{
    using tarn::link::Screen;
    const int screenIndex = tarn::link::ScreenNumber(refreshed);
    switch (refreshed) {
    case Screen::SystemConfig:
        // When the registered controller is of another type the cast yields null and nothing is
        // refreshed.
        if (auto* screen = dynamic_cast<SystemConfigController*>(screens.Screen(screenIndex))) {
            screen->RefreshOptions();
            screen->RefreshTextBoxes();
        }
        break;
    case Screen::Adjustments:
        // The band is recomputed from the model before the boxes show it.
        link.AvrBand = tarn::link::ApplyAvrLimitRule(link.UnitSettings);
        screens.RefreshTextBoxes(refreshed);
        break;
    case Screen::ControlGain:
        screens.RefreshTextBoxes(refreshed);
        break;
    case Screen::Analysis: {
        // The setpoint of the Analysis tab in front goes into that tab's box; the four
        // setpoints are those of the Setting Adjustments screen's boxes 0 to 3.
        static constexpr int TabBoxes[] = {4, 7, 9, 10};
        const int tab = meteringControl.AnalysisTab();
        // A tab outside 0 to 3 leaves every box alone. For tab 2, the setting of Adjustments box 2
        // is read: a stored 1200 with scale 10 gives 120, which goes into box 9.
        if (tab >= 0 && tab < 4) {
            const BoxSetting setting = *SettingOfBox(Screen::Adjustments, tab);
            const double value = link.UnitSettings.item(setting.group, setting.item).value_or(0) / setting.scale;
            screens.SetBoxText(refreshed, TabBoxes[tab], tarn::link::PlainNumber(value, link.DecimalSeparator));
        }
        break;
    }
    case Screen::Protection:
        if (auto* screen = dynamic_cast<ProtectionController*>(screens.Screen(screenIndex))) {
            screen->RefreshTextBoxes();
            // Options come from the model only while the port is closed.
            if (!link.CommPortOpen)
                screen->RefreshOptionsFromModel();
        }
        break;
    case Screen::Metering:
        // The limits are applied before the metering setpoint boxes are refreshed from the model.
        tarn::link::ApplyAvrLimits(link.UnitSettings, link.AvrBand);
        meteringControl.RefreshMeteringSetpointBoxes();
        break;
    }
    navigation.ShowCurrentScreen();
}

} // namespace tarn::screens
