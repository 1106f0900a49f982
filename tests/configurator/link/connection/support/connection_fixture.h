// A connection as the program holds it, against the simulated regulator on a
// pseudo-terminal: state, port, exchange, and recording stand-ins for the main window,
// the wait box, the screens and the dialogs' views.
#pragma once

#include "configurator/link/connection/communications_controller.h"
#include "configurator/link/connection/connection_context.h"
#include "configurator/link/connection/connection_state.h"
#include "configurator/link/connection/port_settings_controller.h"
#include "configurator/link/link_state.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/regulator_link.h"
#include "configurator/link/wait_box.h"
#include "tests/configurator/link/fakes/recording_main_window.h"
#include "tests/support/patient_replies.h"
#include "tests/support/regsim_process.h"

#include <QStringList>

#include <memory>

namespace connection_test {

// Starts with a caption and visibility that the code under test is unlikely to leave alone, so a
// test sees whether they were set. Progress calls are ignored, and IsProgressVisible always
// answers false.
class RecordingWaitBox : public tarn::link::WaitBoxService {
public:
    QString caption = QStringLiteral("something else");
    bool visible = true;
    void SetCaption(const QString& c) override { caption = c; }
    QString Caption() const override { return caption; }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    void SetProgress(int) override {}
    bool IsVisible() const override { return visible; }
    void SetProgressVisible(bool) override {}
    bool IsProgressVisible() const override { return false; }
};

class RecordingScreens : public tarn::link::ConnectionScreens {
public:
    QStringList calls;
    // Each call is kept as text with its version argument, in call order.
    void ShowConnectedVersion(const QString& v) override { calls << QStringLiteral("ShowConnectedVersion(%1)").arg(v); }
    void ShowNewVersionFound(const QString& v) override { calls << QStringLiteral("ShowNewVersionFound(%1)").arg(v); }
};

class RecordingCommunicationsView : public tarn::link::CommunicationsView {
public:
    // Starts at -2, so a call with -1 or any other index shows up as a change.
    int selectedEntry = -2;
    QStringList settings;
    QString baud;
    // Hide and Unload are counted rather than flagged, so a test can check that each happened
    // exactly once.
    int hidden = 0;
    int unloaded = 0;
    void SelectPortEntry(int index) override { selectedEntry = index; }
    void ShowSettings(const QString& b, const QString& p, const QString& d, const QString& s) override
    {
        settings = {b, p, d, s};
    }
    void ShowBaud(const QString& b) override { baud = b; }
    void Hide() override { ++hidden; }
    void Unload() override { ++unloaded; }
};

class RecordingPortSettingsView : public tarn::link::PortSettingsView {
public:
    // -1 until SelectPortOption is called. SelectEntries and ShowModbus keep their arguments in
    // call order.
    int option = -1;
    QList<int> entries;
    bool rs485Enabled = false;
    QList<int> modbus;
    int unloaded = 0;
    void SelectPortOption(int index) override { option = index; }
    void SelectEntries(int b, int p, int d, int s) override { entries = {b, p, d, s}; }
    void SetRs485ControlsEnabled(bool enabled) override { rs485Enabled = enabled; }
    void ShowModbus(int address, int delay) override { modbus = {address, delay}; }
    void Unload() override { ++unloaded; }
};

// Members are initialised in declaration order, so patience comes before sim, and link and holder
// exist before exchange takes them. Reordering the fields would change that.
struct Connection {
    explicit Connection(tarn::test::RegSimOptions options) : sim(std::move(options)) {}

    tarn::link::ConnectionContext context()
    {
        // The members are passed in the order the ConnectionContext initialiser lists them.
        return {link, connection, holder, exchange, window, waitBox, screens};
    }

    // Everything the simulator received at the speed it listens on.
    QByteArray heard() const
    {
        QByteArray out;
        for (const tarn::test::WireEntry& e : sim.wireLog()) {
            // Skips what the simulator sent and any received entry marked dropped, then joins the
            // rest in log order.
            if (e.dir == QLatin1String("rx") && !e.dropped)
                out += e.text;
        }
        return out;
    }

    // Opens the port at the simulator's speed as a finished open would leave it.
    bool openDirectly(const QString& settings = QStringLiteral("4800,N,8,1"))
    {
        holder.port().setCommPort(sim.port());
        holder.port().setSettings(settings);
        // Only an Ok result marks the link open. Any other OpenResult leaves CommPortOpen false,
        // and the same value is returned.
        link.CommPortOpen = holder.port().open() == tarn::serial::OpenResult::Ok;
        return link.CommPortOpen;
    }

    tarn::test::PatientReplies patience; // the connection opens through the baud detection
    tarn::test::RegSim sim;
    tarn::link::LinkState link;
    tarn::link::ConnectionState connection;
    tarn::link::PortHolder holder;
    // Built from link and holder, which are declared above it and so already constructed.
    tarn::link::RegulatorLink exchange{link, holder};
    tarn::link::fakes::RecordingMainWindow window;
    RecordingWaitBox waitBox;
    RecordingScreens screens;
};

} // namespace connection_test
