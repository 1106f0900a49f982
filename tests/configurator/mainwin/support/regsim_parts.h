// The main window's logic against the simulated regulator registered as COM1: the real
// connection and traffic, with the password typed by the test and the port dialog's
// Initialize pressed at once; recording view, screens and wait box.
#pragma once

#include "configurator/link/connection/communications_controller.h"
#include "configurator/link/connection/password_controller.h"
#include "configurator/link/connection/password_file.h"
#include "configurator/link/connection/connection_state.h"
#include "configurator/link/link_state.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/regulator_link.h"
#include "configurator/mainwin/flag_timers.h"
#include "configurator/mainwin/main_window_controller.h"
#include "configurator/mainwin/program_operations.h"
#include "configurator/screens/screen_boxes.h"
#include "tests/configurator/mainwin/support/recording_parts.h"
#include "tests/support/patient_replies.h"
#include "tests/support/regsim_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace mainwin_test {

// Screens without boxes: these tests drive the main window's logic, not a screen.
class NoScreenBoxes : public tarn::screens::ScreenBoxes {
public:
    // No screen has any box: texts come back empty and writes are dropped. Only the active box
    // index is kept, so SetActiveBoxIndex followed by ActiveBoxIndex round-trips, starting from 0.
    bool HasBox(tarn::link::Screen, int) const override { return false; }
    QString BoxText(tarn::link::Screen, int) const override { return {}; }
    void SetBoxText(tarn::link::Screen, int, const QString&) override {}
    void FocusBox(tarn::link::Screen, int) override {}
    void RefreshTextBoxes(tarn::link::Screen) override {}
    int ActiveBoxIndex() const override { return active_; }
    void SetActiveBoxIndex(int box) override { active_ = box; }

private:
    int active_ = 0;
};

// Stored by InstallPassword in this form. ConnectThroughTheMenu types it lower-cased, as a user
// would.
inline const QString TestPassword = QStringLiteral("TARN1");

class ScriptedOperations : public tarn::mainwin::ProgramOperations {
public:
    using ProgramOperations::ProgramOperations;

    // ShowPassword enters this value. A test may change it before the password step to enter a
    // different one.
    QString typedPassword = TestPassword;
    QStringList calls;
    BackupResult backup;

    // The dialog is replaced by a controller over a view that does nothing. It works on the same
    // link and connection state as the window, and both controller and view live only for this
    // call.
    void ShowPassword() override
    {
        calls << QStringLiteral("ShowPassword");
        struct View : tarn::link::PasswordView {
            void ClearBox() override {}
            void Unload() override {}
        } view;
        tarn::link::PasswordController controller(link(), connection(), view);
        controller.Enter(typedPassword);
    }
    // Load runs before Initialize, as the dialog's opening comes before the press, so the port is
    // initialised straight away with whatever Load picked.
    void ShowCommunications() override
    {
        calls << QStringLiteral("ShowCommunications");
        struct View : tarn::link::CommunicationsView {
            void SelectPortEntry(int) override {}
            void ShowSettings(const QString&, const QString&, const QString&, const QString&) override {}
            void ShowBaud(const QString&) override {}
            void Hide() override {}
            void Unload() override {}
        } view;
        tarn::link::CommunicationsController controller(connectionContext(), view);
        controller.Load();
        controller.Initialize();
    }
    // Returns the prepared result without touching the port; Restore below is only logged.
    BackupResult BackupSettingsBeforeUpgrade() override
    {
        calls << QStringLiteral("Backup");
        return backup;
    }
    void RestoreSettingsAfterUpgrade() override { calls << QStringLiteral("Restore"); }
    // Logs the call, then does the real save through ProgramOperations, so it reaches the
    // simulator.
    void SaveToEEPROM() override
    {
        calls << QStringLiteral("SaveToEEPROM");
        ProgramOperations::SaveToEEPROM();
    }
    // Metering is only logged, and step-response metering not even that, so neither sends
    // anything.
    void RunMetering() override { calls << QStringLiteral("RunMetering"); }
    void RunStepResponseMetering() override {}

    tarn::link::LinkState& link() { return connectionContext().link; }
    tarn::link::ConnectionState& connection() { return connectionContext().connection; }
};

// Creates the folder of PasswordFilePath if needed, then writes the encoded stored form. WriteOnly
// truncates any earlier file. If the open fails nothing is written and nothing reports it.
inline void InstallPassword(const QString& password)
{
    const QString path = tarn::link::PasswordFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(tarn::link::EncodeInstalledLayout(tarn::link::StoredPasswordForm(password)));
}

struct RegsimParts {
    // loader binds to the override when one is given, otherwise to noLoader. The body runs after
    // every member is built. It installs the password, creates ops, then the controller that takes
    // *ops, and finally Bind hands ops the controller. Because ops is declared before the
    // controller, it is destroyed after it.
    explicit RegsimParts(tarn::mainwin::LoaderProcess* loaderOverride = nullptr, tarn::test::RegSimOptions options = {})
        : sim(std::move(options)), loader(loaderOverride ? *loaderOverride : noLoader)
    {
        InstallPassword(TestPassword);
        ops = std::make_unique<ScriptedOperations>(
            tarn::mainwin::ProgramParts{link, connection, holder, exchange, waitBox, boxes},
            tarn::mainwin::MakeBuildInfo(1, 0, 0));
        controller = std::make_unique<tarn::mainwin::MainWindowController>(
            tarn::mainwin::MainWindowContext{link, connection, state, metering, holder, exchange, waitBox, timers}, view,
            screens, *ops, loader);
        ops->Bind(*controller, nullptr);
    }

    // Everything the simulator heard at its own speed.
    QByteArray heard() const
    {
        QByteArray out;
        // Keeps only what the simulator received ("rx") and did not drop, concatenated with
        // nothing between entries.
        for (const tarn::test::WireEntry& e : sim.wireLog())
            if (e.dir == QLatin1String("rx") && !e.dropped)
                out += e.text;
        return out;
    }

    // Declared first, so it is built before the simulator and the connection, and destroyed after
    // them.
    tarn::test::PatientReplies patience; // the connection opens through the baud detection
    tarn::test::RegSim sim;
    tarn::link::LinkState link;
    tarn::link::ConnectionState connection;
    tarn::mainwin::MainWindowState state;
    tarn::metering::MeteringState metering;
    tarn::link::PortHolder holder;
    // Bound to link and holder, which are declared above it and so already built.
    tarn::link::RegulatorLink exchange{link, holder};
    tarn::mainwin::FlagTimers timers;
    RecordingWaitBox waitBox;
    RecordingView view;
    RecordingScreens screens;
    NoScreenBoxes boxes;
    NoLoader noLoader;
    // Refers either to noLoader or to a caller's object, which must outlive these parts.
    tarn::mainwin::LoaderProcess& loader;
    std::unique_ptr<ScriptedOperations> ops;
    std::unique_ptr<tarn::mainwin::MainWindowController> controller;
};

} // namespace mainwin_test
