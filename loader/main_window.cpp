/*
 * Builds the window's widgets and menus in code, forwards each button and menu action to its
 * LoaderController, and carries out the LoaderView calls the controller makes back. The port
 * dialog and the progress window are made on first use and held through QPointer fields, so they
 * are reused while they exist and made anew after being destroyed. A close request is refused
 * while a flow runs, and focus that lands in either list is handed to the Start Transfer button.
 */
#include "loader/main_window.h"

#include "loader/port_dialog.h"
#include "loader/progress_window.h"
#include "loader/upgrade_display.h"
#include "platform/paths/native_files.h"
#include "platform/ui/form_style.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace tarn::loader {
namespace {

QString nearestExistingFolder(QString folder)
{
    // Looked at as every file of the suite is: below the machine root from its handle.
    folder = QFileInfo(folder).absoluteFilePath();
    // Climbs one parent at a time until a folder exists, e.g. a missing "/data/fw/old" becomes
    // "/data/fw" if that exists.
    while (!tarn::paths::IsFolderAt(folder)) {
        const QString parent = QFileInfo(folder).path();
        // At the top QFileInfo::path returns the folder itself, so the climb ends in the home
        // folder and cannot loop.
        if (parent == folder)
            return QDir::homePath();
        folder = parent;
    }
    return folder;
}

} // namespace

namespace {

constexpr int InitialWidth = 520;
constexpr int InitialHeight = 420;

} // namespace

MDI_ORVA::MDI_ORVA(LoaderContext& context, const QString& programFolder, QWidget* parent)
    : QMainWindow(parent)
    , context_(context)
    , controller_(context, *this, programFolder)
    , portController_(context.SerialLink)
{
    // An ordinary top-level window: the window manager gives it its frame, title bar and
    // buttons.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral(" Quill Runner"));
    tarn::ui::UseFormFont(*this);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(new QLabel(QStringLiteral("Current Information from Device")));
    lstCurrentInfo = new QListWidget;
    layout->addWidget(lstCurrentInfo);
    layout->addWidget(new QLabel(QStringLiteral("New Information from Device")));
    lstNewInfo = new QListWidget;
    layout->addWidget(lstNewInfo);
    auto* buttons = new QHBoxLayout;
    cmdGetInfo = new QPushButton(QStringLiteral("Get Device Information"));
    cmdStartTransfer = new QPushButton(QStringLiteral("Start Transfer Data"));
    buttons->addWidget(cmdGetInfo);
    buttons->addWidget(cmdStartTransfer);
    layout->addLayout(buttons);
    picMessage = new QLabel;
    picMessage->setFrameShape(QFrame::Panel);
    picMessage->setFrameShadow(QFrame::Sunken);
    // Room for two lines of text, so a status that wraps stays visible.
    picMessage->setMinimumHeight(picMessage->fontMetrics().height() * 2);
    picMessage->setContentsMargins(8, 0, 0, 0);
    layout->addWidget(picMessage);
    setCentralWidget(central);

    buildMenus();

    connect(cmdGetInfo, &QPushButton::clicked, this, [this] { controller_.getDeviceInformationClicked(); });
    connect(cmdStartTransfer, &QPushButton::clicked, this, [this] { controller_.startTransfer(); });
    for (QListWidget* list : {lstCurrentInfo, lstNewInfo}) {
        // The identity read before programming arrives as one long line: wrap it
        // so it shows whole at any window width.
        list->setWordWrap(true);
        // Adjust lays the items out again on every resize, so the wrapping follows the list's
        // width.
        list->setResizeMode(QListView::Adjust);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The lists only show; the focus belongs on the next step.
        list->installEventFilter(this);
    }

    // Wide enough for the identity lines of a unit and the status texts beside the lists.
    resize(std::max(sizeHint().width(), InitialWidth), std::max(sizeHint().height(), InitialHeight));
    // Runs last because the view calls it leads to use the widget and menu pointers, which are
    // only set above.
    controller_.load();
}

MDI_ORVA::~MDI_ORVA() = default;

C_Config* MDI_ORVA::portDialog() const
{
    return portDialog_;
}

void MDI_ORVA::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    mnuOpenUpgradeFile = file->addAction(QStringLiteral("&Open Upgrade File"));
    mnuViewUpgradeFile = file->addAction(QStringLiteral("&View Upgrade File"));
    mnuFileStart = file->addAction(QStringLiteral("&Start Transfer"));
    file->addSeparator();
    mnuFileExit = file->addAction(QStringLiteral("E&xit"));
    QMenu* comm = menuBar()->addMenu(QStringLiteral("&Communications"));
    mnuCommConfig = comm->addAction(QStringLiteral("&Configure"));
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    // The F1 shortcut is set on the action itself, so it fires from anywhere in the window.
    mnuHelpContents = help->addAction(QStringLiteral("&Contents (F1)"));
    mnuHelpContents->setShortcut(QKeySequence(Qt::Key_F1));
    help->addSeparator();
    mnuHelpAbout = help->addAction(QStringLiteral("&About"));

    connect(mnuOpenUpgradeFile, &QAction::triggered, this, [this] { controller_.ReadUpgradeFile(); });
    connect(mnuViewUpgradeFile, &QAction::triggered, this, [this] { controller_.viewUpgradeFile(); });
    connect(mnuFileStart, &QAction::triggered, this, [this] { controller_.startTransfer(); });
    connect(mnuFileExit, &QAction::triggered, this, [this] { controller_.exitClicked(); });
    connect(mnuCommConfig, &QAction::triggered, this, [this] { controller_.configureClicked(); });
    connect(mnuHelpContents, &QAction::triggered, this, [this] { controller_.helpContents(); });
}

QListWidget* MDI_ORVA::listOf(InfoList list) const
{
    // Any value other than Current selects the new-information list.
    return list == InfoList::Current ? lstCurrentInfo : lstNewInfo;
}

void MDI_ORVA::showStatus(const QString& text)
{
    picMessage->setText(text);
}

void MDI_ORVA::clearList(InfoList list)
{
    listOf(list)->clear();
}

void MDI_ORVA::addListItem(InfoList list, const QString& text)
{
    listOf(list)->addItem(text);
}

void MDI_ORVA::setControlEnabled(LoaderControl control, bool enabled)
{
    switch (control) {
    case LoaderControl::GetInfo:
        cmdGetInfo->setEnabled(enabled);
        break;
    case LoaderControl::StartTransfer:
        cmdStartTransfer->setEnabled(enabled);
        break;
    case LoaderControl::MenuStart:
        mnuFileStart->setEnabled(enabled);
        break;
    case LoaderControl::MenuExit:
        mnuFileExit->setEnabled(enabled);
        break;
    // The same switch also gates Apply in an open port dialog, so the port cannot be changed while
    // a flow runs.
    case LoaderControl::MenuCommConfig:
        mnuCommConfig->setEnabled(enabled);
        if (portDialog_)
            portDialog_->setApplyAllowed(enabled);
        break;
    case LoaderControl::MenuViewUpgradeFile:
        mnuViewUpgradeFile->setEnabled(enabled);
        break;
    }
}

void MDI_ORVA::moveToTwips(const QPointF& topLeft)
{
    const double dpi = logicalDpiX();
    // 1440 twips make an inch: Left = 1440 at 96 dpi puts the window 96 pixels from the left;
    // fractions are cut off.
    move(int(topLeft.x() * dpi / 1440.0), int(topLeft.y() * dpi / 1440.0));
}

void MDI_ORVA::showPortDialog()
{
    // Parented to the window, so Qt deletes it with the window; the QPointer turns null if it goes
    // earlier.
    if (!portDialog_)
        portDialog_ = new C_Config(portController_, this);
    // Set on every show, because a dialog left open may have been made before the current flow
    // began.
    portDialog_->setApplyAllowed(!context_.flowRunning);
    portDialog_->show();
    portDialog_->raise();
}

void MDI_ORVA::showUpgradeDisplay()
{
    // Modal and on the stack: exec blocks until it is closed and the dialog is destroyed on
    // return.
    frmUpgradeDisplay display(context_.UpgradeItems, this);
    display.exec();
}

void MDI_ORVA::openProgress(const QString& fileName, qint64 length, int maximum)
{
    // Made once and reused; start() resets it for each new file.
    if (!progress_)
        progress_ = new frmProgress(this);
    progress_->start(fileName, length, maximum);
    progress_->show();
}

void MDI_ORVA::setProgress(int value)
{
    // Progress calls made before openProgress are ignored, as is closeProgress below.
    if (progress_)
        progress_->setValue(value);
}

void MDI_ORVA::closeProgress()
{
    if (progress_)
        progress_->hide();
}

QString MDI_ORVA::chooseFile(const QString& filter, const QString& initialFolder)
{
    // A chooser set by setFileChooser replaces the Open dialog entirely.
    if (chooser_)
        return chooser_(filter, initialFolder);
    // Given a folder that does not exist, the Open dialog would show its parent
    // with the folder's name typed in as the file name; start in the nearest
    // folder that exists, with the file name empty.
    const QString start = nearestExistingFolder(initialFolder);
    // Returns an empty string when the user cancels.
    return QFileDialog::getOpenFileName(this, QString(), start, filter, nullptr, QFileDialog::ReadOnly);
}

void MDI_ORVA::quit()
{
    // close() goes through closeEvent first; QApplication::quit then ends the event loop.
    close();
    QApplication::quit();
}

void MDI_ORVA::closeEvent(QCloseEvent* event)
{
    // While a flow runs canClose is false, and ignoring the event keeps the window open.
    if (controller_.canClose())
        event->accept();
    else
        event->ignore();
}

bool MDI_ORVA::eventFilter(QObject* watched, QEvent* event)
{
    // Focus moves on, but the event is still passed to the base class and its answer returned, so
    // nothing is swallowed.
    if (event->type() == QEvent::FocusIn && (watched == lstCurrentInfo || watched == lstNewInfo))
        cmdStartTransfer->setFocus();
    return QMainWindow::eventFilter(watched, event);
}

} // namespace tarn::loader
