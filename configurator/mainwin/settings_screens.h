// The six screens inside the main window, each loaded when first needed: the settings
// screens (System Configuration, Setting Adjustments, Control Gain, Protection
// Settings), the Analysis screen and the Metering, Operation and Alarms screen, with
// their controllers and the two metering loops that fill the last two.
#pragma once

#include "configurator/link/connection/connection_context.h"
#include "configurator/link/transfer/transfer_context.h"
#include "configurator/mainwin/main_window_parts.h"
#include "configurator/mainwin/screen_captions.h"
#include "configurator/mainwin/main_window_state.h"
#include "configurator/metering/metering_context.h"
#include "configurator/screens/editing_state.h"
#include "configurator/screens/screen_context.h"
#include "configurator/screens/screen_set.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace tarn::screens {
class ScreenController;
class ScreenForm;
}
namespace tarn::metering {
class AnalysisForm;
class MeteringForm;
struct MeteringState;
}

namespace tarn::mainwin {

class SettingsScreens : public ScreenHost, public tarn::screens::UnitVersionReader {
public:
    explicit SettingsScreens(QWidget& area);
    ~SettingsScreens() override;

    // The boxes the senders and the settings files read and write.
    tarn::screens::ScreenBoxes& Boxes() { return set_; }
    // What the screens work with; before this no screen can be loaded.
    void Bind(const tarn::link::TransferContext& transfer, const tarn::link::ConnectionContext& connection,
              tarn::metering::MeteringState& metering, tarn::screens::ScreenTabs& tabs,
              std::function<void(bool)> pidButtonEnabled);

    // The metering loops over their screens; each returns when its loop has ended.
    void RunMetering();
    void RunStepResponseMetering();
    tarn::metering::MeteringForm* MeteringPage();
    tarn::metering::AnalysisForm* AnalysisPage();

    // The screen's window (loaded on demand).
    QWidget* Form(int screen);
    tarn::screens::ScreenController* Controller(int screen) const;
    // The PID window over the Control Gain screen; true when it closed through its
    // update button.
    bool ShowPidWindow(QWidget* parent);

    // ScreenHost
    QString ScreenCaption(tarn::link::Screen screen) const override
    {
        return tarn::mainwin::ScreenCaption(tarn::link::ScreenNumber(screen));
    }
    void PrepareScreen(tarn::link::Screen screen, double topTwips, double leftTwips) override;
    void ShowScreenForm(tarn::link::Screen screen) override;
    void HideScreenForm(tarn::link::Screen screen) override;
    void RefreshScreen(tarn::link::Screen screen) override;
    void SetAlarmLampColour(tarn::link::Screen screen, int lamp, const QColor& colour) override;
    void EnableMeteringControls(bool enabled) override;
    void EnableAnalysisLabels(bool enabled, bool all) override;
    void RefreshMeteringSetpointBoxes() override;
    int AnalysisTab() const override;
    void ReturnToNominal() override;
    void ShowDisconnectedVersion() override;
    void ShowConnectedVersion(const QString& firmwareVersion) override;
    void UpdateVARValue() override;
    void ClearFailedBox() override { set_.ClearFailedBox(); }
    void FocusGainBox() override;
    void StopAlarmPoll() override;

    // tarn::screens::UnitVersionReader
    void ReadUnitVersion() override;

private:
    bool IsSettingsScreen(int screen) const;
    void Load(int screen);
    void FitIntoArea(QWidget& form) const;
    void Activate(int screen);
    void Deactivate(int screen);
    std::optional<tarn::metering::MeteringContext> MeteringContextNow();

    QWidget& area_;
    tarn::screens::EditingState editing_;
    tarn::screens::ScreenSet set_{editing_};
    std::optional<tarn::screens::ScreenTraffic> transfer_;
    std::optional<tarn::link::ConnectionContext> connection_;
    std::optional<tarn::screens::ScreenContext> context_;
    tarn::metering::MeteringState* metering_ = nullptr;
    tarn::screens::ScreenTabs* tabs_ = nullptr;
    tarn::metering::MeteringForm* meteringForm_ = nullptr;
    tarn::metering::AnalysisForm* analysisForm_ = nullptr;
    std::function<void(bool)> pidButtonEnabled_;
    std::array<tarn::screens::ScreenForm*, 6> forms_{};
    std::array<std::unique_ptr<tarn::screens::ScreenController>, 6> controllers_;
    int front_ = -1;
    // The screen being shown was in front already when its show began: the refresh that
    // ends the show runs its activation once more.
    bool refreshReactivates_ = false;
    // Keeps the screen in front filling the client area as the area changes size.
    std::unique_ptr<QObject> areaWatch_;
};

} // namespace tarn::mainwin
