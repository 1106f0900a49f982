// A transfer context with no regulator behind it: the state, an unopened port and
// recording fakes for everything else.
#pragma once

#include "configurator/link/common/timing.h"
#include "configurator/link/link_state.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/regulator_link.h"
#include "configurator/link/transfer/transfer_context.h"
#include "configurator/screens/screen_traffic.h"
#include "tests/configurator/link/fakes/recording_main_window.h"
#include "tests/configurator/link/transfer/support/fake_screen_boxes.h"
#include "tests/configurator/link/transfer/support/recording_wait_box.h"

namespace tarn::link::test {

class CountingConnection : public ConnectionControl {
public:
    int closes = 0;
    void CloseCommunications() override { ++closes; }
    QString QueryAccessLevel() override { return QStringLiteral("GLOBAL"); }
};

struct OfflineContext {
    OfflineContext()
    {
        tarn::setTimeScale(0.05);
        ApplyDefaultSettings(state.UnitSettings);
    }
    ~OfflineContext() { tarn::setTimeScale(1.0); }

    LinkState state;
    PortHolder holder;
    RegulatorLink exchange{state, holder};
    fakes::RecordingMainWindow mainWindow;
    RecordingWaitBox waitBox;
    CountingConnection connection;
    FakeScreenBoxes screens;
    TransferContext context{state, holder, exchange, mainWindow, waitBox, connection};
    // The same traffic as the screens run it, over the fake boxes.
    tarn::screens::ScreenTraffic traffic{context, screens};
};

} // namespace tarn::link::test
