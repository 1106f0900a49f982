// MDI_ORVA, the configurator's main window: menu bar, toolbar, screen bar and the area
// the screens sit in. It implements the view of the main window's logic and forwards
// every user event to it.
#pragma once

#include "configurator/mainwin/input_hold.h"
#include "configurator/mainwin/main_window_view.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <map>

class QAction;
class QFrame;
class QMenu;
class QPushButton;
class QToolButton;

namespace tarn::mainwin {

class MainWindowController;

class MainWindow : public QMainWindow, public MainWindowView {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The logic that takes this window's events (set once, before the window is shown).
    void Bind(MainWindowController& controller) { controller_ = &controller; }
    void Unbind() { controller_ = nullptr; }
    // What ending the program does (by default the application's event loop ends).
    void SetEndProgram(std::function<void()> end) { endProgram_ = std::move(end); }
    // The exit status the program ends with by default (0 unless a signal ended it).
    void SetExitStatus(int status) { exitStatus_ = status; }

    // The area the screens are placed in.
    QWidget* ClientArea() const { return clientArea_; }
    double LogicalDpi() const;

    QAction* Action(const QString& objectName) const;
    QAction* ScreenMenuAction(int screen) const { return screenActions_[std::size_t(screen)]; }
    QPushButton* ScreenButton(int screen) const { return screenButtons_[std::size_t(screen)]; }
    QToolButton* ToolbarButton(int i) const { return toolButtons_[std::size_t(i)]; }
    QPushButton* CommandButton(const QString& objectName) const;
    QFrame* ScreenBar() const { return screenBar_; }
    QMenu* MeteringMenu() const { return meteringMenu_; }
    QMenu* FactoryMenu() const { return factoryMenu_; }

    // MainWindowView
    void SetCaption(const QString& caption) override { setWindowTitle(caption); }
    QString Caption() const override { return windowTitle(); }
    void SetScreenMenuChecked(int screen, bool checked) override;
    void SetScreenButtonPressed(int screen, bool pressed) override;
    void SetControlEnabled(Control control, bool enabled) override;
    void SetControlVisible(Control control, bool visible) override;
    QString MeteringEnableCaption() const override;
    void SetMeteringEnableCaption(const QString& caption) override;
    tarn::link::MainWindowServices::WindowPlacement Placement() const override;
    void SetPosition(int top, int left) override;
    void Minimize() override;
    void EndProgram() override;
    void HoldUserInput(bool held) override { inputHold_.SetHeld(held); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void BuildToolbar();
    void BuildScreenBar(QWidget* parent);
    QAction* AddAction(QMenu* menu, const QString& name, const QString& caption, bool visible, bool enabled,
                       void (MainWindowController::*handler)());
    QWidget* ControlWidget(Control control) const;
    QAction* ControlAction(Control control) const;
    void ApplyGeometryRule();

    MainWindowController* controller_ = nullptr;
    std::function<void()> endProgram_;
    bool ending_ = false;
    int exitStatus_ = 0;
    bool resizing_ = false;
    QWidget* clientArea_ = nullptr;
    QFrame* screenBar_ = nullptr;
    QMenu* meteringMenu_ = nullptr;
    QMenu* factoryMenu_ = nullptr;
    QMenu* betaMenu_ = nullptr;
    QAction* commOpenMenu_ = nullptr;
    std::map<QString, QAction*> actions_;
    std::map<QString, QPushButton*> commandButtons_;
    std::array<QAction*, 6> screenActions_{};
    std::array<QPushButton*, 6> screenButtons_{};
    std::array<QToolButton*, 4> toolButtons_{};
    UserInputHold inputHold_{*this};
};

} // namespace tarn::mainwin
