// The terminal window "Response Windows": menus for port, line settings and the
// terminal switch, and a text area where typed keys go to the regulator and its
// answers appear. It stays hidden unless the factory menu shows it.
#pragma once

#include "configurator/link/terminal_controller.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QMenu;
class QPlainTextEdit;

namespace tarn::link {

class ResponseWindow : public QMainWindow, public TerminalView {
    Q_OBJECT
public:
    ResponseWindow(LinkState& state, PortHolder& holder, RegulatorLink& link, ConnectionMenus& mainWindow,
                   QWidget* parent = nullptr);
    ~ResponseWindow() override;

    TerminalController& controller() { return *controller_; }
    QPlainTextEdit* screen() const { return screen_; }
    QAction* enabledAction() const { return enabled_; }
    QAction* disabledAction() const { return disabled_; }
    QAction* exitAction() const { return exit_; }
    QMenu* portMenu() const { return portMenu_; }
    QMenu* settingsMenu() const { return settingsMenu_; }

    void setMenus(const TerminalMenus& menus) override;
    void appendReceived(const QString& text) override;
    void unload() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* screen_ = nullptr;
    QMenu* portMenu_ = nullptr;
    QMenu* settingsMenu_ = nullptr;
    QAction* exit_ = nullptr;
    QAction* enabled_ = nullptr;
    QAction* disabled_ = nullptr;
    bool unloading_ = false;
    std::unique_ptr<TerminalController> controller_;
};

} // namespace tarn::link
