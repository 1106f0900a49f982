// A main window for tests: records every call as one line of text ("ShowScreen(0)")
// and answers the queries from fields a test may set.
#pragma once

#include "configurator/link/main_window_services.h"

#include <QStringList>

namespace tarn::link::fakes {

// Queries return the public fields as they stand. ShowScreen, SetMeteringEnableCaption and
// SetPosition also update the fields their queries read, so later queries in the same test see the
// change.
class RecordingMainWindow : public MainWindowServices {
public:
    QStringList calls;

    // A test may set this to an empty optional to report a screen with no tag.
    std::optional<Screen> currentScreenTag = Screen::SystemConfig;
    Screen currentScreenIndex = Screen::SystemConfig;
    QString currentScreenName = QStringLiteral("ORVA00");
    QString meteringEnableCaption = QStringLiteral("&Enable Metering");
    int analysisTab = 0;
    WindowPlacement placement;
    // Returned unchanged by BuildInfo: four text parts.
    std::array<QString, 4> buildInfo{QStringLiteral("1"), QStringLiteral("00"), QStringLiteral("00"),
                                     QStringLiteral("03")};
    // Left empty, each dialog returns no path.
    std::optional<QString> openDialogAnswer;
    std::optional<QString> saveDialogAnswer;
    // Overwritten by every open or save dialog, so it holds only the latest request.
    FileDialogRequest lastDialogRequest;

    void ShowScreen(Screen screen) override
    {
        currentScreenTag = screen;
        currentScreenIndex = screen;
        // Keeps tag, index and name consistent: the name is "ORVA0" followed by ScreenNumber, so
        // screen number 3 gives "ORVA03".
        currentScreenName = QStringLiteral("ORVA0%1").arg(ScreenNumber(screen));
        record(QStringLiteral("ShowScreen(%1)").arg(ScreenNumber(screen)));
    }
    void ShowCurrentScreen() override { record(QStringLiteral("ShowCurrentScreen")); }
    std::optional<Screen> CurrentScreenTag() const override { return currentScreenTag; }
    QString CurrentScreenName() const override { return currentScreenName; }
    Screen CurrentScreenIndex() const override { return currentScreenIndex; }

    // Flags are written as "true" or "false", so a test can compare against a line such as
    // "ApplyConnectionMenus(true)".
    void ApplyConnectionMenus(bool open) override { record(QStringLiteral("ApplyConnectionMenus(%1)").arg(flag(open))); }
    void SetBootLoadEnabled(bool enabled) override { record(QStringLiteral("SetBootLoadEnabled(%1)").arg(flag(enabled))); }
    void SetScreenBarEnabled(bool enabled) override { record(QStringLiteral("SetScreenBarEnabled(%1)").arg(flag(enabled))); }
    void SetFactoryMenuVisible(bool visible) override { record(QStringLiteral("SetFactoryMenuVisible(%1)").arg(flag(visible))); }

    void EnableMeteringControls(bool enabled) override
    {
        record(QStringLiteral("EnableMeteringControls(%1)").arg(flag(enabled)));
    }
    void ToggleMetering() override { record(QStringLiteral("ToggleMetering")); }
    QString MeteringEnableCaption() const override { return meteringEnableCaption; }
    void SetMeteringEnableCaption(const QString& caption) override
    {
        // Stored as well as recorded, so MeteringEnableCaption returns the new caption afterwards.
        meteringEnableCaption = caption;
        record(QStringLiteral("SetMeteringEnableCaption(%1)").arg(caption));
    }
    void RunStepResponseMetering() override { record(QStringLiteral("RunStepResponseMetering")); }
    void StopAnalysisTimer() override { record(QStringLiteral("StopAnalysisTimer")); }
    void DisableAnalysisStatusLabels() override { record(QStringLiteral("DisableAnalysisStatusLabels")); }
    void RefreshMeteringSetpointBoxes() override { record(QStringLiteral("RefreshMeteringSetpointBoxes")); }
    int AnalysisTab() const override { return analysisTab; }
    void PollAlarmStatus() override { record(QStringLiteral("PollAlarmStatus")); }

    void ShowDisconnectedVersion() override { record(QStringLiteral("ShowDisconnectedVersion")); }
    void ClearFailedBox() override { record(QStringLiteral("ClearFailedBox")); }

    WindowPlacement Placement() const override { return placement; }
    // Updates top and left only, then records the call as "SetPosition(top,left)".
    void SetPosition(int top, int left) override
    {
        placement.top = top;
        placement.left = left;
        record(QStringLiteral("SetPosition(%1,%2)").arg(top).arg(left));
    }
    std::array<QString, 4> BuildInfo() const override { return buildInfo; }

    std::optional<QString> ShowOpenDialog(const FileDialogRequest& request) override
    {
        lastDialogRequest = request;
        record(QStringLiteral("ShowOpenDialog(%1)").arg(request.title));
        return openDialogAnswer;
    }
    std::optional<QString> ShowSaveDialog(const FileDialogRequest& request) override
    {
        lastDialogRequest = request;
        record(QStringLiteral("ShowSaveDialog(%1)").arg(request.title));
        return saveDialogAnswer;
    }

private:
    static QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
    // Calls are appended in order and never cleared by the fake itself.
    void record(const QString& call) { calls.append(call); }
};

} // namespace tarn::link::fakes
