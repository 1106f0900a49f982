// Stand-ins for the main window's neighbours in tests: a window view that keeps every
// state, screens that record what was asked of them, operations that record their
// calls and can be given a behaviour, and a wait box that records.
#pragma once

#include "configurator/link/wait_box.h"
#include "configurator/mainwin/main_window_parts.h"
#include "configurator/mainwin/main_window_view.h"

#include <QStringList>

#include <array>
#include <functional>
#include <map>

namespace mainwin_test {

using tarn::link::Screen;
using tarn::link::ScreenNumber;
using tarn::mainwin::Control;

// Every setter stores into a public field and every getter returns that field, so the controller
// reads back exactly what it wrote: Caption returns the last SetCaption, and Placement returns the
// top and left from the last SetPosition.
class RecordingView : public tarn::mainwin::MainWindowView {
public:
    QString caption;
    // One flag per screen index, 0 to 5. SetScreenMenuChecked and SetScreenButtonPressed index
    // these arrays with std::size_t(s) and no check, so s has to stay in that range.
    std::array<bool, 6> checked{};
    std::array<bool, 6> pressed{};
    // A control gets an entry only once the controller sets it. A missing key means it was never
    // touched, and isEnabled and isVisible turn that into the caller's default.
    std::map<Control, bool> enabled;
    std::map<Control, bool> visible;
    // Starts at "&Enable Metering", so a read of MeteringEnableCaption before any set sees that
    // text.
    QString meteringCaption = QStringLiteral("&Enable Metering");
    tarn::link::MainWindowServices::WindowPlacement placement;
    // Counters rather than flags, so a test can tell one Minimize or EndProgram call from several.
    int minimized = 0;
    int ended = 0;
    bool inputHeld = false;

    void SetCaption(const QString& c) override { caption = c; }
    QString Caption() const override { return caption; }
    void SetScreenMenuChecked(int s, bool on) override { checked[std::size_t(s)] = on; }
    void SetScreenButtonPressed(int s, bool on) override { pressed[std::size_t(s)] = on; }
    void SetControlEnabled(Control c, bool on) override { enabled[c] = on; }
    void SetControlVisible(Control c, bool on) override { visible[c] = on; }
    QString MeteringEnableCaption() const override { return meteringCaption; }
    void SetMeteringEnableCaption(const QString& c) override { meteringCaption = c; }
    tarn::link::MainWindowServices::WindowPlacement Placement() const override { return placement; }
    // Writes only top and left; the other fields of placement keep whatever a test put there.
    void SetPosition(int top, int left) override
    {
        placement.top = top;
        placement.left = left;
    }
    void Minimize() override { ++minimized; }
    void EndProgram() override { ++ended; }
    void HoldUserInput(bool held) override { inputHeld = held; }

    // A control never touched counts as enabled by default. With an empty map, isEnabled(c) is
    // true and isEnabled(c, false) is false. isVisible below follows the same rule.
    bool isEnabled(Control c, bool otherwise = true) const
    {
        const auto it = enabled.find(c);
        return it == enabled.end() ? otherwise : it->second;
    }
    bool isVisible(Control c, bool otherwise = true) const
    {
        const auto it = visible.find(c);
        return it == visible.end() ? otherwise : it->second;
    }
    // Counts the true flags over all six screens. After a switch that leaves a single screen
    // marked, both counts should be 1.
    int checkedCount() const { return int(std::count(checked.begin(), checked.end(), true)); }
    int pressedCount() const { return int(std::count(pressed.begin(), pressed.end(), true)); }
};

// Each request that changes a screen is appended to calls in order, as a string such as
// "Prepare(2)" or "Hide(0)" built from ScreenNumber, so a test can compare the whole sequence at
// once.
class RecordingScreens : public tarn::mainwin::ScreenHost {
public:
    QStringList calls;
    // Keyed by (screen number, lamp index). A later colour for the same pair replaces the earlier
    // one, so only the last colour is kept.
    std::map<std::pair<int, int>, QColor> lamps;
    bool meteringControls = false;

    QString ScreenCaption(Screen s) const override { return QStringLiteral("Screen %1").arg(ScreenNumber(s)); }
    // The two doubles are ignored; the log shows only which screen was prepared.
    void PrepareScreen(Screen s, double, double) override
    {
        record(QStringLiteral("Prepare(%1)").arg(ScreenNumber(s)));
    }
    void ShowScreenForm(Screen s) override { record(QStringLiteral("Show(%1)").arg(ScreenNumber(s))); }
    void HideScreenForm(Screen s) override { record(QStringLiteral("Hide(%1)").arg(ScreenNumber(s))); }
    void RefreshScreen(Screen s) override { record(QStringLiteral("Refresh(%1)").arg(ScreenNumber(s))); }
    void SetAlarmLampColour(Screen s, int lamp, const QColor& c) override { lamps[{ScreenNumber(s), lamp}] = c; }
    void EnableMeteringControls(bool on) override
    {
        meteringControls = on;
        record(QStringLiteral("MeteringControls(%1)").arg(on));
    }
    void EnableAnalysisLabels(bool on, bool all) override
    {
        record(QStringLiteral("AnalysisLabels(%1,%2)").arg(on).arg(all));
    }
    // These three members do nothing, or return a fixed 0, and are not logged, so they never
    // appear in calls.
    void RefreshMeteringSetpointBoxes() override {}
    int AnalysisTab() const override { return 0; }
    // The entry is logged before the hook runs, so anything the hook calls is logged after
    // "ReturnToNominal".
    void ReturnToNominal() override
    {
        record(QStringLiteral("ReturnToNominal"));
        if (onReturnToNominal)
            onReturnToNominal();
    }
    void ShowDisconnectedVersion() override { record(QStringLiteral("DisconnectedVersion")); }
    void ShowConnectedVersion(const QString& v) override { record(QStringLiteral("ConnectedVersion(%1)").arg(v)); }
    void UpdateVARValue() override { record(QStringLiteral("UpdateVARValue")); }
    void ClearFailedBox() override {}
    void FocusGainBox() override { record(QStringLiteral("FocusGainBox")); }
    void StopAlarmPoll() override { record(QStringLiteral("StopAlarmPoll")); }

    // Empty unless a test sets it; ReturnToNominal checks it before calling.
    std::function<void()> onReturnToNominal;

private:
    void record(const QString& call) { calls << call; }
};

class RecordingWaitBox : public tarn::link::WaitBoxService {
public:
    // Starts at the resting caption. SetCaption and Show or Hide round-trip through Caption and
    // IsVisible. Progress is ignored, and IsProgressVisible always reports false.
    QString caption = tarn::link::WaitBoxRestingCaption;
    bool visible = false;
    void SetCaption(const QString& c) override { caption = c; }
    QString Caption() const override { return caption; }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    void SetProgress(int) override {}
    bool IsVisible() const override { return visible; }
    void SetProgressVisible(bool) override {}
    bool IsProgressVisible() const override { return false; }
};

// Operations that record their calls; a test gives any of them a behaviour.
class RecordingOperations : public tarn::mainwin::Operations {
public:
    QStringList calls;
    // Keyed by the name that run records, which is not always the method's name ("Backup",
    // "PrintDialogs", "PIDForm"). A key has to match the recorded form or it never fires.
    std::map<QString, std::function<void()>> behaviour;
    // Returned after the "Backup" behaviour runs, so that behaviour can set the result it wants
    // returned. accessLevel works the same way for "QueryAccessLevel" and starts as "GLOBAL".
    BackupResult backup;

    void ShowPassword() override { run(QStringLiteral("ShowPassword")); }
    void ShowCommunications() override { run(QStringLiteral("ShowCommunications")); }
    void ShowPortSettings() override { run(QStringLiteral("ShowPortSettings")); }
    void ShowChangePassword() override { run(QStringLiteral("ShowChangePassword")); }
    void ShowNewVersionFound(const QString&) override { run(QStringLiteral("ShowNewVersionFound")); }
    void ShowTerminal() override { run(QStringLiteral("ShowTerminal")); }
    void CloseCommunications() override { run(QStringLiteral("CloseCommunications")); }
    QString QueryAccessLevel() override
    {
        run(QStringLiteral("QueryAccessLevel"));
        return accessLevel;
    }
    void ReadAllSettings() override { run(QStringLiteral("ReadAllSettings")); }
    void SendScreenData() override { run(QStringLiteral("SendScreenData")); }
    void SaveToEEPROM() override { run(QStringLiteral("SaveToEEPROM")); }
    void OpenSettingsFile() override { run(QStringLiteral("OpenSettingsFile")); }
    void SaveSettingsFile() override { run(QStringLiteral("SaveSettingsFile")); }
    BackupResult BackupSettingsBeforeUpgrade() override
    {
        run(QStringLiteral("Backup"));
        return backup;
    }
    void RestoreSettingsAfterUpgrade() override { run(QStringLiteral("Restore")); }
    void ShowPrintDialogs() override { run(QStringLiteral("PrintDialogs")); }
    void ShowPIDForm() override { run(QStringLiteral("PIDForm")); }
    void RunMetering() override { run(QStringLiteral("RunMetering")); }
    void RunStepResponseMetering() override { run(QStringLiteral("RunStepResponseMetering")); }
    void ShowAbout() override { run(QStringLiteral("ShowAbout")); }

    QString accessLevel = QStringLiteral("GLOBAL");

private:
    // Logs the name first, then runs the behaviour if one is set and non-empty. A behaviour that
    // calls another operation therefore shows up after its own entry.
    void run(const QString& name)
    {
        calls << name;
        const auto it = behaviour.find(name);
        if (it != behaviour.end() && it->second)
            it->second();
    }
};

// Start always fails and counts each attempt without writing to its QString argument; IsRunning is
// always false.
class NoLoader : public tarn::mainwin::LoaderProcess {
public:
    int starts = 0;
    bool Start(QString*) override
    {
        ++starts;
        return false;
    }
    bool IsRunning() const override { return false; }
};

} // namespace mainwin_test
