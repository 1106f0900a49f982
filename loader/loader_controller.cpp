/*
 * Turns the loader window's commands into work on the shared LoaderContext. Serial work always
 * goes the same way: openPort, then runFlow, which holds the controls, runs a ProgrammingFlow and
 * closes the port again. File picks go through SelectFile, which remembers the folder chosen for
 * each kind of file. context_.flowRunning is set for as long as a flow runs, and the click
 * handlers ignore a click while it is set. The upgrade items and upgradeFileLoaded stay from one
 * read to the next until a valid file replaces them.
 */
#include "loader/loader_controller.h"

#include "loader/loader_exchange.h"
#include "loader/loader_settings.h"
#include "loader/port_settings.h"
#include "loader/programming_flow.h"
#include "loader/text_helpers.h"
#include "loader/upgrade_file.h"
#include "platform/paths/dialog_start_folder.h"
#include "platform/paths/native_files.h"
#include "platform/serial/serial_port.h"
#include "platform/ui/message_box.h"

#include <QDir>
#include <QObject>

namespace tarn::loader {

using tarn::ui::Icon;

LoaderController::LoaderController(LoaderContext& context, LoaderView& view, QString programFolder)
    : context_(context)
    , view_(view)
    , programFolder_(std::move(programFolder))
{
    // The canceller is the connection's context object, so the connection ends with it. A port
    // that drops mid-flow cancels linkLost, which ends the flow's current wait at once.
    QObject::connect(&context_.SerialLink, &tarn::serial::SerialPort::closedUnexpectedly, &context_.linkLost,
                     [this] { context_.linkLost.cancel(); });
}

void LoaderController::load()
{
    view_.clearList(InfoList::Current);
    view_.clearList(InfoList::New);
    // View Upgrade File is enabled only when a valid upgrade file has already been read in this
    // run.
    view_.setControlEnabled(LoaderControl::MenuViewUpgradeFile, context_.upgradeFileLoaded);
    ApplyPortSettings(context_.SerialLink);
    view_.moveToTwips(LoadScreenPosition());
    view_.showStatus(QStringLiteral("Welcome to the Quill Runner!"));
}

bool LoaderController::openPort(bool showDialogOnFailure)
{
    const tarn::serial::OpenResult opened = context_.SerialLink.open();
    view_.showStatus(QString());
    // Success is judged by whether the port is open, not by the returned result. The result only
    // picks the wording of a failure.
    if (context_.SerialLink.isOpen())
        return true;
    view_.showStatus(QStringLiteral("Communications Port Invalid!"));
    // A port that is missing or taken is one to pick again; any other failure (a lock
    // that could not be taken, settings the device refuses) is told with its reason.
    const bool unavailable = tarn::serial::PortUnavailable(opened);
    if (!unavailable)
        tarn::ui::MessageBox(context_.SerialLink.errorText(), QStringLiteral("Com Port Error"), Icon::Critical);
    // With the dialog, the user picks the port again instead of seeing the generic box. Without
    // it, only an unavailable port gets that box, because other failures were already shown with
    // their reason above.
    if (showDialogOnFailure)
        view_.showPortDialog();
    else if (unavailable)
        tarn::ui::MessageBox(QStringLiteral("Could not open Communications port."), QStringLiteral("Com Port Error"),
                             Icon::Critical);
    return false;
}

// Returns false only when the flow threw LinkFailure. In that case the failure has been shown and
// the port is closed all the same.
template <typename Flow>
bool LoaderController::runFlow(const QList<LoaderControl>& controls, Flow flow)
{
    // Exit and the port dialog would pull the port from under the flow.
    QList<LoaderControl> held = controls;
    held << LoaderControl::MenuExit << LoaderControl::MenuCommConfig;
    for (LoaderControl control : held)
        view_.setControlEnabled(control, false);
    context_.flowRunning = true;
    // A cancel left from an earlier lost link would otherwise end this flow's first wait at once.
    context_.linkLost.reset();
    bool failed = false;
    try {
        flow();
    } catch (const LinkFailure& failure) {
        failed = true;
        view_.showStatus(QStringLiteral("Communication Failed!"));
        tarn::ui::MessageBox(failure.message, QStringLiteral("Com Port Error"), Icon::Critical);
    }
    // The port is closed after every flow, so each click opens it afresh through openPort.
    context_.SerialLink.close();
    context_.flowRunning = false;
    for (LoaderControl control : held)
        view_.setControlEnabled(control, true);
    return !failed;
}

void LoaderController::getDeviceInformationClicked()
{
    if (context_.flowRunning)
        return;
    view_.clearList(InfoList::Current);
    view_.clearList(InfoList::New);
    // On failure the port dialog opens, so the user can choose another port and click again.
    if (!openPort(true))
        return;
    const bool finished = runFlow({LoaderControl::StartTransfer, LoaderControl::GetInfo},
                                  [this] { ProgrammingFlow(context_, view_, {}).GetDeviceInformation(); });
    // On failure the status keeps "Communication Failed!" instead of being cleared.
    if (finished)
        view_.showStatus(QString());
}

void LoaderController::startTransfer()
{
    if (context_.flowRunning)
        return;
    // Both ways in start from empty lists: the run lists the identity it reads,
    // and a line left from an earlier run would pass for the unit's current one.
    view_.clearList(InfoList::Current);
    view_.clearList(InfoList::New);
    if (!openPort(false))
        return;
    runFlow({LoaderControl::StartTransfer, LoaderControl::GetInfo, LoaderControl::MenuStart}, [this] {
        // The flow asks for the hex file only when it needs one, through SelectFile. An empty path
        // means the user cancelled.
        ProgrammingFlow(context_, view_, [this] { return SelectFile(QStringLiteral("HexFile")); }).ProgramUnit();
    });
}

// Any kind other than "HexFile" is treated as an upgrade file, and each kind keeps its own stored
// folder. Example: the first hex pick, with nothing stored, starts in programFolder_ + "/HexFiles"
// if that folder exists, else in programFolder_.
QString LoaderController::SelectFile(const QString& kind)
{
    const bool hexFile = kind == QLatin1String("HexFile");
    const QString storedKind = hexFile ? QStringLiteral("HexFile") : QStringLiteral("UpgradeFile");
    // The folder chosen last; else the program's own, where another account of an
    // install for all users may not write: that one starts in its documents instead.
    const QString stored = LoadPathType(storedKind);
    QString programsChoice = stored.isEmpty() && hexFile ? programFolder_ + QStringLiteral("/HexFiles") : programFolder_;
    if (!tarn::paths::IsFolderAt(QDir::cleanPath(programsChoice)))
        programsChoice = programFolder_;
    const QString folder = tarn::paths::FileDialogStartFolder(stored, programsChoice);

    QString filter;
    if (hexFile) {
        view_.showStatus(QStringLiteral("Select an Embedded File to Download"));
        filter = QStringLiteral("HEX files (*.S19 *.s19)");
    } else {
        view_.showStatus(QStringLiteral("Select Upgrade File to Download"));
        filter = QStringLiteral("Upgrade files (*.UGD *.ugd)");
    }
    const QString chosen = view_.chooseFile(filter, folder);
    // On cancel the stored folder stays unchanged and the prompt is cleared.
    if (chosen.isEmpty()) {
        view_.showStatus(QString());
        return {};
    }
    SavePathType(storedKind, GetFolderPart(chosen));
    return chosen;
}

void LoaderController::ReadUpgradeFile()
{
    const QString path = SelectFile(QStringLiteral("UpgradeFile"));
    if (path.isEmpty())
        return;
    // The scrambler keys are loaded again on each read.
    const UpgradeFileContent content = readUpgradeFile(path, LoadScramblerKeys());
    if (!content.unreadable.isEmpty()) {
        // A file that could not be read is not said to be a wrong one.
        tarn::ui::MessageBox(QStringLiteral("The upgrade file %1 cannot be read: %2").arg(path, content.unreadable),
                             QStringLiteral("Update File Error"), Icon::Critical);
        return;
    }
    // A file that is unreadable or invalid leaves the previously loaded items and the menu state
    // as they were.
    if (!content.valid) {
        tarn::ui::MessageBox(QStringLiteral("This is not a valid upgrade file.  Please select a valid upgrade file."),
                             QStringLiteral("Update File Error"), Icon::Critical);
        return;
    }
    context_.UpgradeItems = content.items;
    context_.upgradeFileLoaded = true;
    view_.setControlEnabled(LoaderControl::MenuViewUpgradeFile, true);
    view_.showUpgradeDisplay();
}

void LoaderController::viewUpgradeFile()
{
    if (context_.upgradeFileLoaded)
        view_.showUpgradeDisplay();
}

void LoaderController::configureClicked()
{
    // The port dialog and Exit are refused during a flow, since either would take the port from
    // under it.
    if (!context_.flowRunning)
        view_.showPortDialog();
}

void LoaderController::exitClicked()
{
    if (!context_.flowRunning)
        view_.quit();
}

void LoaderController::helpContents()
{
    // The same box serves both a problem found at once and a later failure that the viewer reports
    // from the event loop.
    const auto tell = [](const QString& text) { tarn::ui::MessageBox(text, QStringLiteral("Help"), Icon::Information); };
    const QString problem = help_.open(helpFile(), tell);
    if (!problem.isEmpty())
        tell(problem);
}

} // namespace tarn::loader
