// A transfer context wired to the regulator simulator on a pseudo-terminal, with the
// connection's real close and access query, and recording fakes for the windows.
#pragma once

#include "configurator/link/connection/connection_routines.h"
#include "configurator/link/connection/connection_state.h"
#include "configurator/link/link_state.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/regulator_link.h"
#include "configurator/link/transfer/transfer_context.h"
#include "configurator/screens/screen_traffic.h"
#include "tests/configurator/link/fakes/recording_main_window.h"
#include "tests/configurator/link/transfer/support/fake_screen_boxes.h"
#include "tests/configurator/link/transfer/support/recording_wait_box.h"
#include "tests/support/regsim_process.h"

#include <gtest/gtest.h>

#include <memory>

namespace tarn::link::test {

class QuietConnectionScreens : public ConnectionScreens {
public:
    void ShowConnectedVersion(const QString&) override {}
    void ShowNewVersionFound(const QString&) override {}
};

class RoutinesConnection : public ConnectionControl {
public:
    RoutinesConnection(ConnectionRoutines& routines, RegulatorLink& exchange, LinkState& state)
        : routines_(routines), exchange_(exchange), state_(state)
    {
    }
    int closes = 0;
    void CloseCommunications() override
    {
        ++closes;
        routines_.CloseCommunications();
    }
    QString QueryAccessLevel() override;

private:
    ConnectionRoutines& routines_;
    RegulatorLink& exchange_;
    LinkState& state_;
};

class RegsimTransferTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the simulator and opens the connection to it, as a logon leaves it.
    void start(tarn::test::RegSimOptions options = {});
    void startWithFault(const QString& fault)
    {
        tarn::test::RegSimOptions options;
        options.faults = {fault};
        start(options);
    }

    // Every line the simulator heard, without its CR.
    QStringList heardLines() const;
    // Lines heard from the index `from` on.
    QStringList heardSince(qsizetype from) const { return heardLines().mid(from); }

    std::unique_ptr<tarn::test::RegSim> sim;
    LinkState state;
    PortHolder holder;
    RegulatorLink exchange{state, holder};
    fakes::RecordingMainWindow mainWindow;
    RecordingWaitBox waitBox;
    FakeScreenBoxes screens;
    ConnectionState connectionState;
    QuietConnectionScreens connectionScreens;
    ConnectionRoutines routines{
        ConnectionContext{state, connectionState, holder, exchange, mainWindow, waitBox, connectionScreens}};
    RoutinesConnection connection{routines, exchange, state};
    TransferContext context{state, holder, exchange, mainWindow, waitBox, connection};
    // The same traffic as the screens run it, over the fake boxes.
    tarn::screens::ScreenTraffic traffic{context, screens};
};

} // namespace tarn::link::test
