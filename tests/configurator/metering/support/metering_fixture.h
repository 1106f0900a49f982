// The regulator simulator fixture of the settings traffic, with the metering state, a
// main window whose alarm poll really asks for "STATUS", and recording screen views.
#pragma once

#include "configurator/link/protocol.h"
#include "configurator/link/regulator_link.h"
#include "configurator/metering/metering_context.h"
#include "configurator/screens/editing_state.h"
#include "tests/configurator/link/transfer/support/regsim_fixture.h"
#include "tests/configurator/metering/support/recording_views.h"

namespace tarn::metering::test {

// Polls the status as the main window does: the text before "STATUS" becomes the status
// text of the metering texts.
class PollingMainWindow : public tarn::link::fakes::RecordingMainWindow {
public:
    PollingMainWindow(tarn::link::RegulatorLink& exchange, MeteringState& metering, tarn::link::LinkState& state)
        : exchange_(exchange), metering_(metering), state_(state)
    {
    }
    void PollAlarmStatus() override
    {
        RecordingMainWindow::PollAlarmStatus();
        const QString reply =
            exchange_.SendCommand(QStringLiteral("STATUS"), tarn::link::Prompt, state_.ReplyTimeoutMs).text;
        if (reply.contains(QLatin1String("STATUS")))
            metering_.MeterText[StatusTextIndex] = reply.left(reply.indexOf(QLatin1String("STATUS"))).trimmed();
    }

private:
    tarn::link::RegulatorLink& exchange_;
    MeteringState& metering_;
    tarn::link::LinkState& state_;
};

class MeteringRegsimTest : public tarn::link::test::RegsimTransferTest {
protected:
    MeteringState metering;
    tarn::screens::ScreenTabs tabs;
    PollingMainWindow window{exchange, metering, state};
    tarn::link::TransferContext meteringLink{state, holder, exchange, window, waitBox, connection};
    tarn::screens::ScreenTraffic meteringTransfer{meteringLink, screens};
    MeteringContext context{meteringTransfer, connectionState, metering, tabs};
    tarn::screens::EditingState editing;
};

} // namespace tarn::metering::test
