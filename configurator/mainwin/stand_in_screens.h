// The six screens as the main window hosts them while their own forms are not bound
// yet: each an empty page with its caption and its alarm lights; the System
// Configuration page also carries its version boxes.
#pragma once

#include "configurator/mainwin/main_window_parts.h"

#include <QWidget>

#include <array>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;

namespace tarn::mainwin {

class CaptionScreen : public QWidget {
    Q_OBJECT
public:
    CaptionScreen(int index, const QString& caption, int lamps, QWidget* parent);
    QString Caption() const { return caption_; }
    int Index() const { return index_; }
    QFrame* AlarmLamp(int lamp) const;
    QColor AlarmColour(int lamp) const;
    void SetAlarmColour(int lamp, const QColor& colour);
    // System Configuration only: the firmware version box.
    QLineEdit* VersionBox() const { return version_; }

private:
    int index_;
    QString caption_;
    std::vector<QFrame*> lamps_;
    QLineEdit* version_ = nullptr;
};

class StandInScreens : public ScreenHost {
public:
    // The screens are made inside `area` when first needed.
    explicit StandInScreens(QWidget& area);

    static QString Caption(int screen);
    CaptionScreen* Loaded(int screen) const { return screens_[std::size_t(screen)]; }

    QString ScreenCaption(int screen) const override { return Caption(screen); }
    void PrepareScreen(int screen, double topTwips, double leftTwips) override;
    void ShowScreenForm(int screen) override;
    void HideScreenForm(int screen) override;
    void RefreshScreen(int) override {}
    void SetAlarmLampColour(int screen, int lamp, const QColor& colour) override;
    void EnableMeteringControls(bool enabled) override { meteringControlsEnabled_ = enabled; }
    void EnableAnalysisLabels(bool enabled, bool) override { analysisLabelsEnabled_ = enabled; }
    void RefreshMeteringSetpointBoxes() override {}
    int AnalysisTab() const override { return 0; }
    void ReturnToNominal() override {}
    void ShowDisconnectedVersion() override;
    void ShowConnectedVersion(const QString& firmwareVersion) override;
    void UpdateVARValue() override {}
    void ClearFailedBox() override {}
    void FocusGainBox() override {}

    bool meteringControlsEnabled() const { return meteringControlsEnabled_; }

private:
    CaptionScreen& Load(int screen);

    QWidget& area_;
    std::array<CaptionScreen*, 6> screens_{};
    bool meteringControlsEnabled_ = false;
    bool analysisLabelsEnabled_ = false;
};

} // namespace tarn::mainwin
