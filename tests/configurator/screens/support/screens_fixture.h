// The four settings screens wired to the regulator simulator on a pseudo-terminal: the
// real link, traffic and connection routines, recording views in place of the forms, a
// main window whose alarm poll really asks the regulator.
#pragma once

#include "configurator/link/connection/connection_routines.h"
#include "configurator/link/connection/connection_state.h"
#include "configurator/link/link_state.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/regulator_link.h"
#include "configurator/link/transfer/transfer_context.h"
#include "configurator/screens/adjustments_controller.h"
#include "configurator/screens/control_gain_controller.h"
#include "configurator/screens/protection_controller.h"
#include "configurator/screens/screen_set.h"
#include "configurator/screens/system_config_controller.h"
#include "tests/configurator/link/fakes/recording_main_window.h"
#include "tests/configurator/link/transfer/support/recording_wait_box.h"
#include "tests/configurator/screens/support/recording_view.h"
#include "tests/support/regsim_process.h"

#include <gtest/gtest.h>

#include <memory>

namespace tarn::screens::test {

// The alarm poll as the main window runs it: "STATUS", and edits stay enabled only when
// the regulator answered.
class PollingMainWindow : public tarn::link::fakes::RecordingMainWindow {
public:
    PollingMainWindow(tarn::link::RegulatorLink& exchange, tarn::link::LinkState& state)
        : exchange_(exchange), state_(state)
    {
    }
    void PollAlarmStatus() override;

private:
    tarn::link::RegulatorLink& exchange_;
    tarn::link::LinkState& state_;
};

class QuietConnectionScreens : public tarn::link::ConnectionScreens {
public:
    void ShowConnectedVersion(const QString&) override {}
    void ShowNewVersionFound(const QString&) override {}
};

class RoutinesConnection : public tarn::link::ConnectionControl, public UnitVersionReader {
public:
    RoutinesConnection(tarn::link::ConnectionRoutines& routines, tarn::link::RegulatorLink& exchange,
                       tarn::link::LinkState& state)
        : routines_(routines), exchange_(exchange), state_(state)
    {
    }
    void CloseCommunications() override { routines_.CloseCommunications(); }
    QString QueryAccessLevel() override;
    void ReadUnitVersion() override { routines_.ReadUnitVersion(); }

private:
    tarn::link::ConnectionRoutines& routines_;
    tarn::link::RegulatorLink& exchange_;
    tarn::link::LinkState& state_;
};

class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the simulator and opens the connection to it, as a logon leaves it.
    void start(tarn::test::RegSimOptions options = {});
    // Makes `controller`'s screen the one in front, as the main window would.
    void show(ScreenController& controller);
    // Focus into the box, the text typed over the selection, then Enter.
    void enter(ScreenController& controller, int box, const QString& text);

    // Every line the simulator heard since it started, without CR.
    QStringList heardLines() const;

    std::unique_ptr<tarn::test::RegSim> sim;
    tarn::link::LinkState state;
    tarn::link::PortHolder holder;
    tarn::link::RegulatorLink exchange{state, holder};
    PollingMainWindow mainWindow{exchange, state};
    tarn::link::test::RecordingWaitBox waitBox;
    tarn::link::ConnectionState connectionState;
    QuietConnectionScreens connectionScreens;
    tarn::link::ConnectionRoutines routines{tarn::link::ConnectionContext{
        state, connectionState, holder, exchange, mainWindow, waitBox, connectionScreens}};
    RoutinesConnection connection{routines, exchange, state};
    EditingState editing;
    ScreenSet screens{editing};
    tarn::link::TransferContext link{state, holder, exchange, mainWindow, waitBox, connection};
    ScreenTraffic transfer{link, screens};
    ScreenTabs tabs;
    ScreenContext context{transfer, connectionState, editing, connection, tabs};

    RecordingView systemView{{0, 1, 2, 3, 4, 5}};
    RecordingView adjustmentsView{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};
    RecordingView gainView{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
    RecordingView protectionView{{11, 12, 13, 14, 15}};
    SystemConfigController systemConfig{context, systemView};
    AdjustmentsController adjustments{context, adjustmentsView};
    ControlGainController controlGain{context, gainView};
    ProtectionController protection{context, protectionView};
};

} // namespace tarn::screens::test
