/*
 * Reads every settings group from the regulator in order after logon. The wait box shows progress
 * while its bar is visible, and a busy pointer is shown otherwise. Three or more timeouts stop the
 * read, mark the connection closed and tell the user. Afterwards the current screen is shown
 * again, and on the analysis screen step-response metering is started.
 */
#include "configurator/link/transfer/logon_read.h"

#include "configurator/link/link_state.h"
#include "configurator/link/main_window_services.h"
#include "configurator/link/screen_number.h"
#include "configurator/link/transfer/setting_reader.h"
#include "configurator/link/transfer/transfer_messages.h"
#include "configurator/link/wait_box.h"
#include "platform/ui/busy_pointer.h"
#include "platform/ui/message_box.h"

#include <optional>

namespace tarn::link {

bool ReadAllSettings(TransferContext& c)
{
    LinkState& s = c.link;
    ScreenNavigation& screens = c.navigation;
    ConnectionMenus& menus = c.menus;
    MeteringControl& metering = c.meteringControl;
    // Without a connection, the menus go to disconnected and any running metering is switched off
    // as well.
    if (!s.CommPortOpen) {
        menus.ApplyConnectionMenus(false);
        tarn::ui::MessageBox(transfer_text::PortNotOpen, transfer_text::ProgramTitle, tarn::ui::Icon::Warning,
                             tarn::ui::Buttons::Ok);
        if (s.MeteringOn) {
            metering.EnableMeteringControls(false);
            s.MeteringOn = false;
        }
        return false;
    }
    // Running metering blocks the read, and nothing else changes.
    if (s.MeteringOn) {
        tarn::ui::MessageBox(transfer_text::MeteringRuns, transfer_text::ProgramTitle, tarn::ui::Icon::Warning,
                             tarn::ui::Buttons::Ok);
        return false;
    }

    std::optional<tarn::ui::BusyPointer> busy;
    s.CommBusy = true;
    screens.SetScreenBarEnabled(false);
    c.waitBox.SetCaption(transfer_text::ReadingCaption);
    int progress = 0;
    c.waitBox.SetProgress(progress);
    c.waitBox.Show();
    // If the caller had not shown the bar, it is turned on here together with a busy pointer.
    if (!c.waitBox.IsProgressVisible()) {
        c.waitBox.SetProgressVisible(true);
        busy.emplace();
    }

    bool complete = true;
    for (int group = 1; group <= SettingGroupCount; ++group) {
        c.waitBox.Show();
        ReadSettingGroup(c, SettingGroup(group));
        if (c.waitBox.IsProgressVisible()) {
            progress += LogonReadGroupStep;
            c.waitBox.SetProgress(progress);
        } else if (!busy) {
            busy.emplace();
        }
        // TimeoutCount is checked after each group; once it passes 2, the read stops and the
        // remaining groups stay unread.
        if (s.TimeoutCount > 2) {
            complete = false;
            break;
        }
    }

    if (!complete) {
        // The port stays open: the next open closes and reopens it.
        s.CommPortOpen = false;
        menus.ApplyConnectionMenus(false);
        menus.ShowDisconnectedVersion();
        tarn::ui::Beep();
        tarn::ui::MessageBox(transfer_text::NotResponding, transfer_text::CommunicationErrorTitle,
                             tarn::ui::Icon::Information, tarn::ui::Buttons::Ok);
    }

    s.CommBusy = false;
    // A bar that is still shown gets its final step; otherwise the pointer and box go away.
    if (c.waitBox.IsProgressVisible()) {
        progress += LogonReadFinalStep;
        c.waitBox.SetProgress(progress);
    } else {
        busy.reset();
        c.waitBox.Hide();
    }
    if (const std::optional<Screen> shown = screens.CurrentScreenTag())
        screens.ShowScreen(*shown);
    // The analysis screen restarts its step-response metering after the read.
    if (screens.CurrentScreenIndex() == Screen::Analysis) {
        s.StepResponseRunning = true;
        c.waitBox.Hide();
        screens.ShowCurrentScreen();
        metering.RunStepResponseMetering();
    }
    screens.SetScreenBarEnabled(true);
    // These final steps run on both outcomes: the pointer is released, the box is hidden and the
    // bar is switched off.
    busy.reset();
    c.waitBox.Hide();
    c.waitBox.SetProgressVisible(false);
    return complete;
}

} // namespace tarn::link
