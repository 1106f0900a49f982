// The Qt side of a settings screen: the boxes of its txtGeneric array, its option pairs,
// frames, tabs, alarm lamp and alarm timer. It implements the screen's view and hands
// every user event to the screen's controller; it holds no rule of its own.
#pragma once

#include "configurator/screens/screen_view.h"
#include "configurator/screens/boxes_by_index.h"
#include "configurator/screens/select_on_click_box.h"

#include <QLineEdit>
#include <QWidget>

#include <map>
#include <vector>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QRadioButton;
class QTabWidget;
class QTimer;

namespace tarn::screens {

class ScreenController;
class ScreenForm;

// One box of a screen's txtGeneric array.
class NumericBox : public SelectOnClickBox {
    Q_OBJECT
public:
    NumericBox(ScreenForm& form, int index, QWidget* parent);
    int index() const { return index_; }
    void Detach() override { form_ = nullptr; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ScreenController* Controller() const;

    ScreenForm* form_;
    int index_;
};

class ScreenForm : public QWidget, public BoxArrayForm<ScreenView> {
    Q_OBJECT
public:
    explicit ScreenForm(const QString& caption, QWidget* parent = nullptr);
    ~ScreenForm() override;

    // The controller that takes this form's events (set once, before the form is shown).
    void Bind(ScreenController& controller) { controller_ = &controller; }
    ScreenController* Controller() const { return controller_; }

    NumericBox* Box(int index) const;
    QRadioButton* OptionButton(const QString& pair, int index) const;
    QWidget* Frame(const QString& frames, int index) const;
    QTabWidget* Tabs() const { return tabs_; }
    QFrame* AlarmLamp(int index = 0) const;
    QTimer* AlarmTimer() const { return alarmTimer_; }

    // ScreenView
    void SetBoxColour(int box, const QColor& colour) override;
    void SetAlarmLampColour(const QColor& colour) override;
    void SetAlarmTimerOn(bool on) override;
    void SelectOption(const QString& pair, int index) override;
    int SelectedOption(const QString& pair) const override;
    void SetFrameVisible(const QString& frames, int index, bool visible) override;
    void SetFrameEnabled(const QString& frames, int index, bool enabled) override;
    void SetControlText(const QString& control, int index, const QString& text) override;
    void SetControlColour(const QString& control, int index, const QColor& colour) override;
    void SetCurrentTab(int tab) override;
    int CurrentTab() const override;

protected:
    // Building blocks of the forms' layouts.
    // A tab page with a vertical layout.
    QWidget* AddTab(const QString& caption);
    // A frame whose controls stand one under the other, or side by side.
    QGroupBox* AddFrame(const QString& frames, int index, const QString& caption, QWidget* parent,
                        Qt::Orientation orientation = Qt::Vertical);
    NumericBox* AddBox(int index, QWidget* parent);
    QRadioButton* AddOption(const QString& pair, int index, const QString& caption, QWidget* parent);
    QLineEdit* AddControl(const QString& control, int index, QWidget* parent);
    void RegisterFrame(const QString& frames, int index, QWidget* frame);
    // An alarm lamp with its "ALARM SIGNAL" label, placed on `parent` (a screen may
    // have one per tab; all show the same colour).
    QWidget* MakeAlarmLamp(QWidget* parent);
    // A plain widget with a vertical or horizontal layout, added to `parent`'s layout.
    QWidget* Column(QWidget* parent);
    QWidget* Row(QWidget* parent);

private:
    ScreenController* controller_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    std::vector<QFrame*> alarmLamps_;
    QTimer* alarmTimer_ = nullptr;
    std::map<QString, std::map<int, QRadioButton*>> options_;
    std::map<QString, QButtonGroup*> optionGroups_;
    std::map<QString, std::map<int, QWidget*>> frames_;
    std::map<QString, std::map<int, QLineEdit*>> controls_;
};

} // namespace tarn::screens
