/*
 * Checks that start-up initialization overwrites a LinkState filled with non-start values. The
 * port, metering and step-response flags drop to false, and baud, PC port settings, Modbus, reply
 * time-out, band and unit setting values take fixed start values, while EditsEnabled stays as it
 * was.
 */
#include "configurator/link/initialize_globals.h"

#include "configurator/link/common/timing.h"
#include "configurator/link/link_state.h"
#include "tests/configurator/link/fakes/recording_main_window.h"

#include <gtest/gtest.h>

using namespace tarn::link;

namespace {

TEST(InitializeGlobals, SetsStartValuesAndShowsTheFirstScreen)
{
    LinkState state;
    state.CommPortOpen = true;
    state.MeteringOn = true;
    state.UnitBaud = "9600";
    state.StepResponseRunning = true;
    state.EditsEnabled = true;
    fakes::RecordingMainWindow window;

    InitializeGlobals(state, window, window);

    EXPECT_FALSE(state.CommPortOpen);
    EXPECT_FALSE(state.MeteringOn);
    EXPECT_FALSE(state.StepResponseRunning);
    EXPECT_TRUE(state.EditsEnabled); // not touched at start-up
    EXPECT_EQ(state.UnitBaud, "4800");
    EXPECT_EQ(state.PcPortSettings, "2400,N,8,1");
    EXPECT_EQ(state.ModbusAddress, 200);
    EXPECT_EQ(state.ModbusDelay, 20);
    EXPECT_EQ(state.ReplyTimeoutMs, tarn::timing().ReplyTimeoutMs);
    EXPECT_DOUBLE_EQ(state.AvrBand, 1320);
    EXPECT_NEAR(state.UnitSettings.SetValues[2], 106.8, 1e-9);
    EXPECT_NEAR(state.UnitSettings.SetValues[3], 133.2, 1e-9);
    EXPECT_EQ(state.UnitSettings.CnfValues[10], 1200);
    // The list compares in order, so the first screen must be shown before the disconnected
    // version, and clearing the failed box comes last.
    EXPECT_EQ(window.calls, QStringList({"ShowScreen(0)", "ShowDisconnectedVersion", "ClearFailedBox"}));
}

} // namespace
