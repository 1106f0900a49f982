// The upgrade backup and restore, and the settings files, against the regulator
// simulator on a pseudo-terminal: the real port, exchange and Communications
// controller, recording fakes for the windows.
#pragma once

#include "configurator/link/connection/communications_controller.h"
#include "configurator/link/connection/connection_routines.h"
#include "configurator/link/connection/connection_state.h"
#include "configurator/link/files/settings_files.h"
#include "configurator/link/files/upgrade_context.h"
#include "configurator/link/files/upgrade_state.h"
#include "configurator/link/link_state.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/regulator_link.h"
#include "configurator/link/transfer/transfer_context.h"
#include "tests/configurator/link/fakes/recording_main_window.h"
#include "tests/configurator/link/transfer/support/recording_wait_box.h"
#include "tests/support/regsim_process.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tarn::link::test {

class QuietScreens : public ConnectionScreens {
public:
    void ShowConnectedVersion(const QString&) override {}
    void ShowNewVersionFound(const QString&) override {}
};

class NullCommunicationsView : public CommunicationsView {
public:
    void SelectPortEntry(int) override {}
    void ShowSettings(const QString&, const QString&, const QString&, const QString&) override {}
    void ShowBaud(const QString&) override {}
    void Hide() override {}
    void Unload() override {}
};

// The program's state and parts, made fresh as a newly started program has them.
struct ProgramParts {
    ProgramParts();

    LinkState state;
    ConnectionState connection;
    UpgradeState upgrade;
    PortHolder holder;
    RegulatorLink exchange{state, holder};
    fakes::RecordingMainWindow mainWindow;
    RecordingWaitBox waitBox;
    QuietScreens screens;
    SettingsFileState files;
    ConnectionContext connectionContext{state, connection, holder, exchange, mainWindow, waitBox, screens};
};

// The Communications dialog as the user drives it: the port is picked and Initialize
// pressed, or Cancel.
class ScriptedUpgradeDialogs : public UpgradeDialogs {
public:
    explicit ScriptedUpgradeDialogs(ConnectionContext context) : context_(context) {}
    int port = 1;
    bool cancel = false;
    int settingsErrors = 0;
    int portDialogs = 0;

    void ShowCommunicationsDialog() override;
    void ShowSettingsError() override { ++settingsErrors; }

private:
    ConnectionContext context_;
};

class LinkConnection : public ConnectionControl {
public:
    explicit LinkConnection(ProgramParts& parts) : parts_(parts), routines_(parts.connectionContext) {}
    void CloseCommunications() override { routines_.CloseCommunications(); }
    QString QueryAccessLevel() override;

private:
    ProgramParts& parts_;
    ConnectionRoutines routines_;
};

class UpgradeTest : public ::testing::Test {
public:
    static constexpr int Baud = 19200;

protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the simulator on the fixture's machine root.
    void startSim(const QStringList& faults = {});
    // The same, the simulator naming itself as `model` with the firmware `version`
    // (empty: the simulator's own).
    void startSimAs(const QString& model, const QString& version);
    // A program as if just started: fresh state, parts and dialogs.
    void restartProgram();
    // Every item the simulator holds now, working copy and EEPROM.
    QStringList simState();
    // The factory state the loader leaves: every item at its default, saved too.
    void factoryReset();
    // Lines the simulator heard, without their CR.
    QStringList heardLines() const;
    // Opens the connection the way a logon leaves it (for the settings files).
    void connectLikeLogon();

    UpgradeContext& context() { return *context_; }
    FilesContext& files() { return *filesContext_; }
    QString backupPath() const;

    void startSimWith(tarn::test::RegSimOptions options);

    QTemporaryDir root;
    QByteArray previousRoot;
    std::unique_ptr<tarn::test::RegSim> sim;
    std::unique_ptr<ProgramParts> parts;
    std::unique_ptr<ScriptedUpgradeDialogs> dialogs;
    std::unique_ptr<LinkConnection> connection;
    std::unique_ptr<TransferContext> transfer;
    std::unique_ptr<UpgradeContext> context_;
    std::unique_ptr<FilesContext> filesContext_;
};

} // namespace tarn::link::test
