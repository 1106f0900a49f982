/*
 * Builds the terminal window's menus and read-only text area, and passes every user action to a
 * TerminalController that it owns. The controller drives the window back through setMenus,
 * appendReceived and unload. Keys pressed in the text area are caught by the event filter and sent
 * rather than shown, so only received text ever reaches the screen.
 */
#include "configurator/link/response_window.h"
#include "platform/ui/form_style.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tarn::link {

ResponseWindow::ResponseWindow(LinkState& state, PortHolder& holder, RegulatorLink& link,
                               ConnectionMenus& mainWindow, QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Response Windows"));
    tarn::ui::UseFormFont(*this);

    exit_ = menuBar()->addAction(QStringLiteral("Exit"));
    portMenu_ = menuBar()->addMenu(QStringLiteral("Comm Port"));
    for (int n = 1; n <= 4; ++n) {
        QAction* entry = portMenu_->addAction(QStringLiteral("Comm %1").arg(n));
        // Each entry captures its own number, 1 to 4, and SelectPort checks that range again.
        connect(entry, &QAction::triggered, this, [this, n] { controller_->SelectPort(n); });
    }
    settingsMenu_ = menuBar()->addMenu(QStringLiteral("Comm Settings"));
    for (const QString& caption : TerminalController::SettingsCaptions()) {
        QAction* entry = settingsMenu_->addAction(caption);
        // The caption is captured by value, and SelectSettings acts only on captions found in
        // SettingsCaptions.
        connect(entry, &QAction::triggered, this, [this, caption] { controller_->SelectSettings(caption); });
    }
    QMenu* communications = menuBar()->addMenu(QStringLiteral("Communications"));
    enabled_ = communications->addAction(QStringLiteral("Enabled"));
    disabled_ = communications->addAction(QStringLiteral("Disabled"));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(new QLabel(QStringLiteral("Enter your commands to the Tarn Q750 unit"), central));
    screen_ = new QPlainTextEdit(central);
    screen_->setReadOnly(true);
    screen_->setFont(QFont(QStringLiteral("Monospace")));
    screen_->installEventFilter(this);
    layout->addWidget(screen_);
    setCentralWidget(central);

    // The lambdas above and below dereference controller_ only when triggered, so the controller
    // only has to exist before the first user action.
    controller_ = std::make_unique<TerminalController>(state, holder, link, mainWindow, *this);
    connect(exit_, &QAction::triggered, this, [this] { controller_->Exit(); });
    connect(enabled_, &QAction::triggered, this, [this] { controller_->Enable(); });
    connect(disabled_, &QAction::triggered, this, [this] { controller_->Disable(); });
    // The controller starts with default TerminalMenus: port menus and Exit shown, Enabled
    // offered, Disabled greyed.
    setMenus(controller_->menus());
}

ResponseWindow::~ResponseWindow() = default;

void ResponseWindow::setMenus(const TerminalMenus& menus)
{
    exit_->setVisible(menus.portMenusVisible);
    portMenu_->menuAction()->setVisible(menus.portMenusVisible);
    settingsMenu_->menuAction()->setVisible(menus.portMenusVisible);
    enabled_->setEnabled(menus.enabledAvailable);
    disabled_->setEnabled(menus.disabledAvailable);
}

void ResponseWindow::appendReceived(const QString& text)
{
    // Moving to the end first keeps received text appended even after the user has clicked
    // elsewhere in the screen.
    screen_->moveCursor(QTextCursor::End);
    // Carriage returns are stripped before insertion, and the view then scrolls to the bottom so
    // the newest text stays visible.
    screen_->insertPlainText(QString(text).remove(u'\r'));
    screen_->verticalScrollBar()->setValue(screen_->verticalScrollBar()->maximum());
}

void ResponseWindow::unload()
{
    // closeEvent calls CloseBox only while this flag is clear, so a close reached during unload
    // does not restart the controller's close path.
    unloading_ = true;
    hide();
    unloading_ = false;
}

void ResponseWindow::closeEvent(QCloseEvent* event)
{
    // A close by the user goes through CloseBox, which closes the port and then calls unload on
    // this window.
    if (!unloading_)
        controller_->CloseBox();
    event->accept();
}

bool ResponseWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == screen_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Return and Enter both send a single carriage return.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            controller_->Type(QStringLiteral("\r"));
            return true;
        }
        // Other keys that produce text are sent as typed and consumed, so typed text shows only if
        // it comes back as received text; Ctrl combinations and keys without text get default
        // handling.
        if (!key->text().isEmpty() && !(key->modifiers() & Qt::ControlModifier)) {
            controller_->Type(key->text());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace tarn::link
