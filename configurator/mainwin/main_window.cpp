/*
 * Builds the main window's menus, toolbar, screen bar and grey client area, and keeps its menu
 * items and buttons by name or by index so the controller can reach them through the Control
 * values. Each user event goes to the bound controller, and does nothing when none is bound. Check
 * marks and pressed states belong to the controller, so the handlers undo the toggle Qt has
 * already made. A close asks the controller unless the program is already ending, and each resize
 * passes through a geometry rule worked out in twips. Ending the program runs a replaceable
 * function that by default ends the event loop.
 */
#include "configurator/mainwin/main_window.h"

#include "configurator/mainwin/main_window_controller.h"
#include "configurator/mainwin/window_geometry.h"
#include "platform/ui/form_style.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace tarn::mainwin {

namespace {

const QColor ClientAreaColour(128, 128, 128);

const std::array<const char*, 6> ScreenMenuCaptions{"System Configuration", "Setting Adjustments", "Control Gain",
                                                   "Analysis", "Protection Settings", "Metering/Operation"};
const std::array<const char*, 6> ScreenButtonCaptions{"Configure", "Settings", "Gain",
                                                     "Analysis", "Protection", "Metering"};

} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MDI_ORVA"));
    setWindowTitle(MainWindowTexts::BaseCaption());
    tarn::ui::UseFormFont(*this);
    // The default end. A loop level above 1 means a nested event loop is running; std::exit ends
    // the process there instead of returning into the code that opened that loop. At level 1 the
    // main loop is asked to exit with the status, and main returns it normally.
    endProgram_ = [this] {
        // Inside a nested wait (a metering loop, a dialog) the program still ends at
        // once: nothing may talk to the regulator after the exit sequence.
        if (QThread::currentThread()->loopLevel() > 1)
            std::exit(exitStatus_);
        QCoreApplication::exit(exitStatus_);
    };

    BuildMenus();
    BuildToolbar();

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    BuildScreenBar(central);
    column->addWidget(screenBar_);
    clientArea_ = new QWidget(central);
    clientArea_->setObjectName(QStringLiteral("ClientArea"));
    // The area is painted dark behind the screens (see eventFilter): a palette or a
    // background role would pass on to the screens inside it.
    clientArea_->installEventFilter(this);
    column->addWidget(clientArea_, 1);
    setCentralWidget(central);

    // The window starts at its normal size, converted from twips at the window's logical DPI so
    // that it scales with the display.
    const double dpi = LogicalDpi();
    resize(TwipsToPixels(NormalWidthTwips, dpi), TwipsToPixels(NormalHeightTwips, dpi));
}

MainWindow::~MainWindow() = default;

double MainWindow::LogicalDpi() const
{
    // Falls back to 96 when the device reports no vertical DPI, so the twip conversions always get
    // a positive figure.
    return logicalDpiY() > 0 ? logicalDpiY() : 96.0;
}

// Creates a menu item and registers it in actions_ under its object name for Action(). When a
// handler is given, a trigger calls that controller member. The controller is looked up at trigger
// time, so an item used before Bind or after Unbind does nothing.
QAction* MainWindow::AddAction(QMenu* menu, const QString& name, const QString& caption, bool visible, bool enabled,
                               void (MainWindowController::*handler)())
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setVisible(visible);
    action->setEnabled(enabled);
    // A null handler leaves the item built, named and registered, but triggering it has no effect.
    if (handler)
        connect(action, &QAction::triggered, this, [this, handler] {
            if (controller_)
                (controller_->*handler)();
        });
    // Registering an item under a name that is already used replaces the earlier entry in the map.
    actions_[name] = action;
    return action;
}

void MainWindow::BuildMenus()
{
    using C = MainWindowController;
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    AddAction(file, QStringLiteral("mnuFileOpen"), QStringLiteral("&Open"), true, true, &C::FileOpen);
    AddAction(file, QStringLiteral("mnuFileSave"), QStringLiteral("&Save"), true, true, &C::FileSave);
    file->addSeparator();
    AddAction(file, QStringLiteral("mnuFilePrint"), QStringLiteral("&Print"), true, true, &C::FilePrint);
    file->addSeparator();
    AddAction(file, QStringLiteral("mnuFileExit"), QStringLiteral("&Exit"), true, true, &C::FileExit);

    QMenu* comm = menuBar()->addMenu(QStringLiteral("&Communications"));
    // The Open Comm Port submenu's own action stands for the CommOpen control, so enabling it or
    // hiding it affects the whole submenu. It is registered by hand because AddAction only makes
    // leaf items.
    QMenu* open = comm->addMenu(QStringLiteral("&Open Comm Port"));
    commOpenMenu_ = open->menuAction();
    commOpenMenu_->setObjectName(QStringLiteral("mnuCommOpen"));
    actions_[QStringLiteral("mnuCommOpen")] = commOpenMenu_;
    AddAction(open, QStringLiteral("mnuCommOpenASCII"), QStringLiteral("&RS-232 Port"), true, true, &C::ConnectRs232);
    AddAction(comm, QStringLiteral("mnuCommClose"), QStringLiteral("&Close Comm Port"), true, false,
              &C::CloseConnection);
    AddAction(comm, QStringLiteral("mnuCommSendToTarn"), QStringLiteral("&Send To Tarn"), false, false,
              &C::CommSendToTarn);
    // Get From Tarn has no handler, and neither do Calibration, Final Release, UpdateTime and both
    // Beta items below; they are built but trigger nothing.
    AddAction(comm, QStringLiteral("mnuCommGetFromTarn"), QStringLiteral("&Get From Tarn"), false, false, nullptr);
    AddAction(comm, QStringLiteral("mnuCommCom1Com2"), QStringLiteral("&Port Configuration"), false, false,
              &C::CommPortConfiguration);
    AddAction(comm, QStringLiteral("mnuCommPasswd"), QStringLiteral("&Password Change"), true, false,
              &C::CommPasswordChange);

    QMenu* screens = menuBar()->addMenu(QStringLiteral("&Screens"));
    // Items are indexed by the screen number the controller uses. The caption array and
    // screenActions_ hold six entries, so ScreenCount must not be larger than six.
    for (int i = 0; i < ScreenCount; ++i) {
        QAction* action = screens->addAction(QString::fromLatin1(ScreenMenuCaptions[std::size_t(i)]));
        action->setObjectName(QStringLiteral("mnuScreensDisplay(%1)").arg(i));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, action, i] {
            // The check mark is the logic's to set.
            const QSignalBlocker block(action);
            // Qt has already flipped the check before triggered fires. Flipping it back, with the
            // action's signals blocked, restores the old state, so only SetScreenMenuChecked
            // changes it afterwards.
            action->setChecked(!action->isChecked());
            if (controller_)
                controller_->ScreenMenuChosen(i);
        });
        screenActions_[std::size_t(i)] = action;
    }

    // The Metering menu is visible when built; InitMainWindow in the controller hides it, and
    // EnableMenus shows it again only while the connection is open.
    meteringMenu_ = menuBar()->addMenu(QStringLiteral("&Metering"));
    meteringMenu_->menuAction()->setObjectName(QStringLiteral("mnuMetering"));
    AddAction(meteringMenu_, QStringLiteral("mnuMeteringEnable"), MainWindowTexts::EnableMetering(), true, true,
              &C::MeteringEnableClicked);
    AddAction(meteringMenu_, QStringLiteral("mnuMeteringUpdateTime"), QStringLiteral("&UpdateTime"), false, false,
              nullptr);

    factoryMenu_ = menuBar()->addMenu(QStringLiteral("&FactorySetting"));
    factoryMenu_->menuAction()->setObjectName(QStringLiteral("mnuFactory"));
    AddAction(factoryMenu_, QStringLiteral("mnuFactoryCalibration"), QStringLiteral("&Calibration"), true, true,
              nullptr);
    AddAction(factoryMenu_, QStringLiteral("mnuFactoryResponse"), QStringLiteral("&Terminal"), true, true,
              &C::FactoryTerminal);
    AddAction(factoryMenu_, QStringLiteral("mnuFactoryDefault"), QStringLiteral("&Default"), true, true,
              &C::FactoryDefault);
    AddAction(factoryMenu_, QStringLiteral("mnuFactoryReadOnly"), QStringLiteral("&Read Only"), true, true,
              &C::FactoryReadOnly);
    AddAction(factoryMenu_, QStringLiteral("mnuRelease"), QStringLiteral("&Final Release"), true, true, nullptr);
    // The factory and Beta menus start hidden and disabled. The controller can show the factory
    // menu through Control::FactoryMenu, but no Control value reaches the Beta menu.
    factoryMenu_->menuAction()->setVisible(false);
    factoryMenu_->menuAction()->setEnabled(false);

    QMenu* load = menuBar()->addMenu(QStringLiteral("&TarnQ750Load"));
    load->menuAction()->setObjectName(QStringLiteral("mnuORVALoad"));
    AddAction(load, QStringLiteral("mnuBootLoad"), QStringLiteral("&Uploading Embedded Software"), true, true,
              &C::BootLoad);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    AddAction(help, QStringLiteral("mnuHelpInstruction"), QStringLiteral("&Instructions"), true, true,
              &C::HelpInstructions);
    help->addSeparator();
    AddAction(help, QStringLiteral("mnuHelpAbout"), QStringLiteral("&About "), true, true, &C::HelpAbout);

    betaMenu_ = menuBar()->addMenu(QStringLiteral("&Beta"));
    betaMenu_->menuAction()->setObjectName(QStringLiteral("mnuBeta"));
    AddAction(betaMenu_, QStringLiteral("mnuBetaEnabled"), QStringLiteral("&Enabled"), true, true, nullptr);
    AddAction(betaMenu_, QStringLiteral("mnuBetaDisabled"), QStringLiteral("&Disabled"), true, true, nullptr);
    betaMenu_->menuAction()->setVisible(false);
    betaMenu_->menuAction()->setEnabled(false);
}

void MainWindow::BuildToolbar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Toolbar"));
    bar->setObjectName(QStringLiteral("Toolbar"));
    bar->setMovable(false);
    // The index i is what ToolbarClicked receives: 0 is New, 1 Open, 2 Save and 3 Print.
    const std::array<QStyle::StandardPixmap, 4> pictures{QStyle::SP_FileIcon, QStyle::SP_DirOpenIcon,
                                                         QStyle::SP_DialogSaveButton, QStyle::SP_FileDialogDetailedView};
    const std::array<const char*, 4> tips{"New", "Open", "Save", "Print"};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QToolButton(bar);
        button->setObjectName(QStringLiteral("cmdToolBar(%1)").arg(i));
        button->setIcon(style()->standardIcon(pictures[std::size_t(i)]));
        button->setToolTip(QString::fromLatin1(tips[std::size_t(i)]));
        connect(button, &QToolButton::clicked, this, [this, i] {
            if (controller_)
                controller_->ToolbarClicked(i);
        });
        bar->addWidget(button);
        toolButtons_[std::size_t(i)] = button;
    }
}

void MainWindow::BuildScreenBar(QWidget* parent)
{
    screenBar_ = new QFrame(parent);
    screenBar_->setObjectName(QStringLiteral("pnlScreenBar"));
    screenBar_->setFrameShape(QFrame::Panel);
    screenBar_->setFrameShadow(QFrame::Raised);
    // The filter lets a mouse press that reaches the bar itself, such as one in the gaps between
    // its buttons, call RecoverFromWaitBox.
    screenBar_->installEventFilter(this);
    // Ten buttons share the width of a 640-pixel window.
    screenBar_->setStyleSheet(QStringLiteral("QPushButton { padding: 3px 2px; }"));
    auto* row = new QHBoxLayout(screenBar_);
    row->setContentsMargins(4, 3, 4, 3);
    row->setSpacing(3);
    for (int i = 0; i < ScreenCount; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(ScreenButtonCaptions[std::size_t(i)]), screenBar_);
        button->setObjectName(QStringLiteral("cmdScreenButton(%1)").arg(i));
        button->setCheckable(true);
        // The screen buttons never take the keyboard focus, so clicking one leaves the focus where
        // it was.
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        button->setMinimumWidth(40);
        connect(button, &QPushButton::clicked, this, [this, button, i] {
            // The pressed state is the logic's to set.
            const QSignalBlocker block(button);
            // As with the screen menu items, this restores the pressed state the click had
            // toggled; only SetScreenButtonPressed changes it afterwards.
            button->setChecked(!button->isChecked());
            if (controller_)
                controller_->ScreenButtonPressed(i);
        });
        row->addWidget(button);
        screenButtons_[std::size_t(i)] = button;
    }
    // Describes one command button: its object name (also its key in commandButtons_ and for
    // CommandButton()), caption, tooltip, the controller member it calls and whether it starts
    // enabled.
    struct Command {
        const char* name;
        const char* caption;
        const char* tip;
        void (MainWindowController::*handler)();
        bool enabled;
    };
    using C = MainWindowController;
    // All four start disabled. EnableMenus enables Get, Send and EEPROM while the connection is
    // open, and ShowScreen disables PID each time it runs.
    const std::array<Command, 4> commands{{
        {"btnPIDNumber", "P I D", "PID Windows", &C::PidClicked, false},
        {"btnGetFromTarn", "GetFromTarn", "Get Data From Tarn", &C::GetFromTarnClicked, false},
        {"btnSendToTarn", "SendToTarn", "Send Data To Tarn", &C::SendToTarnClicked, false},
        {"btnEEPROM", "EEPROM", "Save all settings to EEPROM", &C::EepromClicked, false},
    }};
    for (const Command& command : commands) {
        const QString name = QString::fromLatin1(command.name);
        if (name == QLatin1String("btnEEPROM"))
            row->addStretch(1); // it keeps to the right end of the bar
        auto* button = new QPushButton(QString::fromLatin1(command.caption), screenBar_);
        button->setObjectName(name);
        button->setToolTip(QString::fromLatin1(command.tip));
        button->setEnabled(command.enabled);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        button->setMinimumWidth(40);
        auto handler = command.handler;
        connect(button, &QPushButton::clicked, this, [this, handler] {
            if (controller_)
                (controller_->*handler)();
        });
        row->addWidget(button);
        commandButtons_[name] = button;
    }
}

// Looks in the registered items first, then answers the two menu names that are not in the map;
// any other unknown name gives null. The metering caption methods below rely on mnuMeteringEnable
// being registered.
QAction* MainWindow::Action(const QString& objectName) const
{
    const auto it = actions_.find(objectName);
    if (it != actions_.end())
        return it->second;
    if (objectName == QLatin1String("mnuMetering"))
        return meteringMenu_->menuAction();
    if (objectName == QLatin1String("mnuFactory"))
        return factoryMenu_->menuAction();
    return nullptr;
}

QPushButton* MainWindow::CommandButton(const QString& objectName) const
{
    const auto it = commandButtons_.find(objectName);
    return it == commandButtons_.end() ? nullptr : it->second;
}

// Out-of-range screens are ignored. The signal blocker keeps the controller's own change from
// reaching any listener of the action's signals.
void MainWindow::SetScreenMenuChecked(int screen, bool checked)
{
    if (screen < 0 || screen >= ScreenCount)
        return;
    QAction* action = screenActions_[std::size_t(screen)];
    const QSignalBlocker block(action);
    action->setChecked(checked);
}

void MainWindow::SetScreenButtonPressed(int screen, bool pressed)
{
    if (screen < 0 || screen >= ScreenCount)
        return;
    QPushButton* button = screenButtons_[std::size_t(screen)];
    const QSignalBlocker block(button);
    button->setChecked(pressed);
}

// Maps the menu controls to their actions. Any other control gives null, which SetControlEnabled
// and SetControlVisible take as the cue to try ControlWidget.
QAction* MainWindow::ControlAction(Control control) const
{
    switch (control) {
    case Control::CommOpen: return commOpenMenu_;
    case Control::CommClose: return Action(QStringLiteral("mnuCommClose"));
    case Control::CommSendToTarn: return Action(QStringLiteral("mnuCommSendToTarn"));
    case Control::CommGetFromTarn: return Action(QStringLiteral("mnuCommGetFromTarn"));
    case Control::CommPortConfig: return Action(QStringLiteral("mnuCommCom1Com2"));
    case Control::CommPasswd: return Action(QStringLiteral("mnuCommPasswd"));
    case Control::MeteringMenu: return meteringMenu_->menuAction();
    case Control::FactoryMenu: return factoryMenu_->menuAction();
    case Control::BootLoad: return Action(QStringLiteral("mnuBootLoad"));
    default: return nullptr;
    }
}

// Returns the command buttons by name and the screen bar directly. A control known to neither this
// function nor ControlAction makes both setters do nothing.
QWidget* MainWindow::ControlWidget(Control control) const
{
    switch (control) {
    case Control::GetFromTarnButton: return CommandButton(QStringLiteral("btnGetFromTarn"));
    case Control::SendToTarnButton: return CommandButton(QStringLiteral("btnSendToTarn"));
    case Control::EepromButton: return CommandButton(QStringLiteral("btnEEPROM"));
    case Control::PidButton: return CommandButton(QStringLiteral("btnPIDNumber"));
    case Control::ScreenBar: return screenBar_;
    default: return nullptr;
    }
}

void MainWindow::SetControlEnabled(Control control, bool enabled)
{
    if (QAction* action = ControlAction(control))
        action->setEnabled(enabled);
    else if (QWidget* widget = ControlWidget(control))
        widget->setEnabled(enabled);
}

void MainWindow::SetControlVisible(Control control, bool visible)
{
    if (QAction* action = ControlAction(control))
        action->setVisible(visible);
    else if (QWidget* widget = ControlWidget(control))
        widget->setVisible(visible);
}

QString MainWindow::MeteringEnableCaption() const
{
    return Action(QStringLiteral("mnuMeteringEnable"))->text();
}

void MainWindow::SetMeteringEnableCaption(const QString& caption)
{
    Action(QStringLiteral("mnuMeteringEnable"))->setText(caption);
}

// The frame's position, since x() and y() include the window frame, is reported in twips. The
// state is 1 when minimized, 2 when maximized and 0 otherwise, and minimized is tested first.
tarn::link::MainWindowServices::WindowPlacement MainWindow::Placement() const
{
    const double dpi = LogicalDpi();
    tarn::link::MainWindowServices::WindowPlacement placement;
    placement.top = PixelsToTwips(y(), dpi);
    placement.left = PixelsToTwips(x(), dpi);
    placement.state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    return placement;
}

// Takes twips: left becomes the pixel x and top the pixel y of the frame.
void MainWindow::SetPosition(int top, int left)
{
    const double dpi = LogicalDpi();
    move(TwipsToPixels(left, dpi), TwipsToPixels(top, dpi));
}

void MainWindow::Minimize()
{
    showMinimized();
}

// ending_ is set before the end function runs, so any close event from then on is accepted without
// asking the controller.
void MainWindow::EndProgram()
{
    ending_ = true;
    if (endProgram_)
        endProgram_();
}

// A close from the title bar or the system goes to QueryClose, which asks the question and runs
// the whole exit on Yes. With no controller bound the window simply closes.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (ending_ || !controller_) {
        event->accept();
        return;
    }
    if (controller_->QueryClose())
        event->accept();
    else
        event->ignore();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    ApplyGeometryRule();
}

// Nothing is done while the window is minimized or hidden, so the resize in the constructor is
// left alone. resizing_ keeps showMaximized, showNormal and resize below from running this rule
// again through resizeEvent. The window and screen sizes go to DecideGeometry in twips, and an
// unknown screen counts as 1920 by 1080 pixels. Maximize on a window that is already maximized is
// skipped. A restore first leaves the maximized state and then sets the normal size.
void MainWindow::ApplyGeometryRule()
{
    if (resizing_ || isMinimized() || !isVisible())
        return;
    const double dpi = LogicalDpi();
    QScreen* shown = screen();
    const QSize screenSize = shown ? shown->availableSize() : QSize(1920, 1080);
    const GeometryAction action =
        DecideGeometry(PixelsToTwips(width(), dpi), PixelsToTwips(height(), dpi),
                       PixelsToTwips(screenSize.width(), dpi), PixelsToTwips(screenSize.height(), dpi), false);
    if (action == GeometryAction::Keep || (action == GeometryAction::Maximize && isMaximized()))
        return;
    resizing_ = true;
    if (action == GeometryAction::Maximize) {
        showMaximized();
    } else {
        if (isMaximized())
            showNormal();
        resize(TwipsToPixels(NormalWidthTwips, dpi), TwipsToPixels(NormalHeightTwips, dpi));
    }
    resizing_ = false;
}

// A double-click on the window's own area hides a wait box that was left up and enables the screen
// bar again.
void MainWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    QMainWindow::mouseDoubleClickEvent(event);
    if (controller_)
        controller_->RecoverFromWaitBox();
}

// Paints the client area with ClientAreaColour on each of its paint events before the event goes
// on. The press and double-click tests only call the controller and do not consume those events.
bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == clientArea_ && event->type() == QEvent::Paint) {
        QPainter painter(clientArea_);
        painter.fillRect(clientArea_->rect(), ClientAreaColour);
    }
    if (controller_) {
        if (watched == screenBar_ && event->type() == QEvent::MouseButtonPress)
            controller_->RecoverFromWaitBox();
        else if (watched == clientArea_ && event->type() == QEvent::MouseButtonDblClick)
            controller_->RecoverFromWaitBox();
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace tarn::mainwin
