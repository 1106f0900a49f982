// The PID window's view of the program: the Control Gain screen's boxes and box table,
// the main window's current screen and the send of the active screen.
#pragma once

#include "configurator/screens/screen_traffic.h"
#include "configurator/screens/screen_controller.h"
#include "configurator/screens/pid/pid_form_view.h"

namespace tarn::screens::pid {

class ControlGainPidHost : public PidFormHost {
public:
    ControlGainPidHost(ScreenTraffic& transfer, const ScreenController& controlGain);

    bool ControlGainInFront() const override;
    QString GainBoxText(int box) const override;
    void SetGainBoxText(int box, const QString& text) override;
    std::optional<QString> GainBoxRangeError(int box, const QString& text) const override;
    void SetActiveBoxIndex(int box) override;
    void SendScreenData() override;

private:
    ScreenTraffic& transfer_;
    const ScreenController& controlGain_;
};

// The range message a box of `screen` gives for `text`, after the text is rounded to
// the box's check format as the screen itself rounds it; nothing when it passes.
std::optional<QString> BoxRangeError(const ScreenController& screen, const tarn::link::LinkState& state, int box,
                                     const QString& text);

} // namespace tarn::screens::pid
