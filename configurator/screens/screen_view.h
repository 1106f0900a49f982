// What a settings screen's controller asks of its form: the boxes of its box array,
// the alarm lamp and the alarm timer. Each screen's own view adds its option buttons,
// frames and tabs; tests use recording views.
#pragma once

#include <QColor>
#include <QString>

namespace tarn::screens {

class BoxArrayView {
public:
    virtual ~BoxArrayView() = default;
    virtual bool HasBox(int box) const = 0;
    virtual QString BoxText(int box) const = 0;
    virtual void SetBoxText(int box, const QString& text) = 0;
    // Selects the whole text of the box.
    virtual void SelectAllText(int box) = 0;
    virtual void SetMaxLength(int box, int maxLength) = 0;
    virtual void FocusBox(int box) = 0;
    virtual void SetBoxEnabled(int box, bool enabled) = 0;
    virtual bool IsBoxEnabled(int box) const = 0;
    virtual void SetBoxColour(int box, const QColor& colour) = 0;
};

// The other controls of a screen are named as the forms name them: an option pair
// ("opPhase") by its name and the index of a button, a frame by its array ("fraSettings")
// and index, a text control ("txtVersion") by its name and index.
class ScreenView : public BoxArrayView {
public:
    virtual void SetAlarmLampColour(const QColor& colour) = 0;
    // The screen's alarm timer; its ticks come back as the controller's AlarmTimerTick.
    virtual void SetAlarmTimerOn(bool on) = 0;

    // Selecting a button from code never runs the pair's click handler: only the user's
    // click does.
    virtual void SelectOption(const QString& pair, int index) = 0;
    // The index of the selected button of the pair; -1 when none is.
    virtual int SelectedOption(const QString& pair) const = 0;

    virtual void SetFrameVisible(const QString& frames, int index, bool visible) = 0;
    virtual void SetFrameEnabled(const QString& frames, int index, bool enabled) = 0;

    virtual void SetControlText(const QString& control, int index, const QString& text) = 0;
    virtual void SetControlColour(const QString& control, int index, const QColor& colour) = 0;

    virtual void SetCurrentTab(int tab) = 0;
    virtual int CurrentTab() const = 0;
};

} // namespace tarn::screens
