// The main window's logic over recording neighbours: real state, port holder and
// exchange (no port opened unless a test opens one), recording view, screens,
// operations and wait box.
#pragma once

#include "configurator/link/connection/connection_state.h"
#include "configurator/link/link_state.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/regulator_link.h"
#include "configurator/mainwin/flag_timers.h"
#include "configurator/mainwin/main_window_controller.h"
#include "tests/configurator/mainwin/support/recording_parts.h"

#include <QTemporaryDir>

#include <memory>

namespace mainwin_test {

struct ControllerParts {
    explicit ControllerParts(tarn::mainwin::LoaderProcess* loaderOverride = nullptr)
        : loader(loaderOverride ? *loaderOverride : noLoader)
    {
        qputenv("TARN_ROOT", root.path().toLocal8Bit());
        controller = std::make_unique<tarn::mainwin::MainWindowController>(
            tarn::mainwin::MainWindowContext{link, connection, state, metering, holder, exchange, waitBox, timers}, view,
            screens, ops, loader);
    }

    QTemporaryDir root;
    tarn::link::LinkState link;
    tarn::link::ConnectionState connection;
    tarn::mainwin::MainWindowState state;
    tarn::metering::MeteringState metering;
    tarn::link::PortHolder holder;
    tarn::link::RegulatorLink exchange{link, holder};
    tarn::mainwin::FlagTimers timers;
    RecordingWaitBox waitBox;
    RecordingView view;
    RecordingScreens screens;
    RecordingOperations ops;
    NoLoader noLoader;
    tarn::mainwin::LoaderProcess& loader;
    std::unique_ptr<tarn::mainwin::MainWindowController> controller;
};

} // namespace mainwin_test
