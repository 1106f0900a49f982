/*
 * Carries out each menu and button operation in one of two ways. Most build a short-lived context
 * from the shared program parts and hand it to a link, screen or print-out routine; the rest run a
 * modal dialog parented to the main window. Bind has to run before any operation that builds a
 * context, because both context builders dereference the controller. State that lasts across calls
 * is kept here: the terminal window, the settings-file, upgrade and print-out state, and the last
 * name chosen in a file dialog. The PID window and the metering loops are reached only through
 * hooks set by the screens.
 */
#include "configurator/mainwin/program_operations.h"

#include "configurator/link/connection/access_level.h"
#include "configurator/link/connection/change_password_dialog.h"
#include "configurator/link/connection/communications_dialog.h"
#include "configurator/link/connection/connection_routines.h"
#include "configurator/link/connection/new_version_found_dialog.h"
#include "configurator/link/connection/password_dialog.h"
#include "configurator/link/connection/port_settings_dialog.h"
#include "configurator/link/files/settings_upgrade.h"
#include "configurator/link/files/upgrade_backup_file.h"
#include "configurator/link/files/upgrade_dialogs.h"
#include "configurator/link/link_state.h"
#include "configurator/screens/printout/print_dialog.h"
#include "configurator/link/response_window.h"
#include "configurator/link/transfer/eeprom_save.h"
#include "configurator/link/transfer/logon_read.h"
#include "configurator/screens/screen_sender.h"
#include "configurator/mainwin/about_box.h"
#include "configurator/mainwin/main_window_controller.h"
#include "platform/paths/dialog_start_folder.h"
#include "platform/ui/message_box.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace tarn::mainwin {

ProgramOperations::ProgramOperations(ProgramParts parts, BuildInfoTexts info) : p_(parts), info_(std::move(info)) {}

ProgramOperations::~ProgramOperations() = default;

void ProgramOperations::Bind(MainWindowController& controller, QWidget* window)
{
    controller_ = &controller;
    window_ = window;
}

tarn::link::ConnectionContext ProgramOperations::connectionContext()
{
    // The controller fills two of the context's slots, one before and one after the wait box;
    // before Bind, controller_ is null here.
    return {p_.link, p_.connection, p_.holder, p_.exchange, *controller_, p_.waitBox, *controller_};
}

tarn::link::TransferContext ProgramOperations::transferContext()
{
    return {p_.link, p_.holder, p_.exchange, *controller_, p_.waitBox, *controller_};
}

void ProgramOperations::ShowPassword()
{
    tarn::link::PasswordDialog dialog(p_.link, p_.connection, window_);
    dialog.exec();
}

void ProgramOperations::ShowCommunications()
{
    tarn::link::CommunicationsDialog dialog(connectionContext(), window_);
    dialog.exec();
}

void ProgramOperations::ShowPortSettings()
{
    tarn::link::PortSettingsDialog dialog(connectionContext(), window_);
    // Load runs before exec, so whatever it fills in is in place when the modal loop starts.
    dialog.Load();
    dialog.exec();
}

void ProgramOperations::ShowChangePassword()
{
    tarn::link::ChangePasswordDialog dialog(p_.connection, window_);
    dialog.exec();
}

void ProgramOperations::ShowNewVersionFound(const QString& firmwareVersion)
{
    tarn::link::NewVersionFoundDialog dialog(firmwareVersion, window_);
    dialog.exec();
}

void ProgramOperations::ShowTerminal()
{
    // The terminal is created once and kept, so later calls show and raise the same window instead
    // of making a new one.
    if (!terminal_)
        terminal_ = std::make_unique<tarn::link::ResponseWindow>(p_.link, p_.holder, p_.exchange, *controller_);
    terminal_->show();
    terminal_->raise();
}

void ProgramOperations::CloseCommunications()
{
    tarn::link::ConnectionRoutines(connectionContext()).CloseCommunications();
}

QString ProgramOperations::QueryAccessLevel()
{
    return tarn::link::QueryAccessLevel(p_.exchange, p_.link);
}

void ProgramOperations::ReadAllSettings()
{
    tarn::link::TransferContext context = transferContext();
    tarn::link::ReadAllSettings(context);
}

void ProgramOperations::SendScreenData()
{
    // A send needs the screens' boxes as well as the transfer context.
    tarn::screens::ScreenTraffic traffic{transferContext(), p_.boxes};
    tarn::screens::SendScreenData(traffic);
}

void ProgramOperations::SaveToEEPROM()
{
    tarn::link::TransferContext context = transferContext();
    tarn::link::SaveToEEPROM(context);
}

void ProgramOperations::OpenSettingsFile()
{
    tarn::link::TransferContext transfer = transferContext();
    // files_ lives in this object, so the settings-file state carries over from one open or save
    // to the next.
    tarn::link::FilesContext context{transfer, files_};
    tarn::link::OpenSettingsFile(context);
}

void ProgramOperations::SaveSettingsFile()
{
    tarn::link::TransferContext transfer = transferContext();
    tarn::link::FilesContext context{transfer, files_};
    tarn::link::SaveSettingsFile(context);
}

Operations::BackupResult ProgramOperations::BackupSettingsBeforeUpgrade()
{
    tarn::link::UpgradeDialogWindows dialogs(connectionContext(), window_);
    // Backup and restore build the same context around upgrade_ and the same backup path, so the
    // restore sees what the backup left in upgrade_.
    tarn::link::UpgradeContext context{p_.link,     p_.connection, upgrade_, p_.holder,
                                       p_.exchange, p_.waitBox,    dialogs,  tarn::link::UpgradeBackupFilePath()};
    const bool mayStart = tarn::link::BackupSettingsBeforeUpgrade(context);
    // portOpened carries the backup routine's answer; calibrationOutOfRange is read from the
    // upgrade state the routine left.
    return {mayStart, upgrade_.CalibrationOutOfRange};
}

void ProgramOperations::RestoreSettingsAfterUpgrade()
{
    tarn::link::UpgradeDialogWindows dialogs(connectionContext(), window_);
    tarn::link::UpgradeContext context{p_.link,     p_.connection, upgrade_, p_.holder,
                                       p_.exchange, p_.waitBox,    dialogs,  tarn::link::UpgradeBackupFilePath()};
    tarn::link::RestoreSettingsAfterUpgrade(context);
}

void ProgramOperations::ShowPrintDialogs()
{
    // This object is the print-out's host, supplying the build texts, the shared save dialog and
    // the remembered file name; printOut_ keeps the print-out state between runs.
    tarn::screens::printout::PrintOut printOut(p_.link, printOut_, *this, window_);
    printOut.Run();
}

namespace {

// Example: "Settings (*.set)|*.Set" gives "Settings (*.Set *.set *.SET)", because the label is cut
// at its parenthesis and the lower- and upper-case forms are added after the given pattern.
QString dialogFilter(const QString& filter)
{
    // The dialogs' filters come as "Name (*.x)|*.x|..." pairs; Qt takes ";;"-separated names.
    // Settings files are named in either letter case, so both forms of each pattern go in.
    const QStringList parts = filter.split(u'|');
    QStringList names;
    // Parts are taken two at a time, so a trailing label without a pattern is dropped, and so is
    // any pair with an empty half.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts[i].trimmed();
        const QString pattern = parts[i + 1].trimmed();
        if (label.isEmpty() || pattern.isEmpty())
            continue;
        const qsizetype open = label.indexOf(u'(');
        // A label that begins with '(' has open 0 and is kept whole rather than cut to nothing.
        if (open > 0)
            label = label.left(open).trimmed();
        QStringList patterns{pattern};
        // Forms equal to ones already present are skipped, so "*.*" stays a single entry.
        for (const QString& form : {pattern.toLower(), pattern.toUpper()})
            if (!patterns.contains(form))
                patterns << form;
        names << QStringLiteral("%1 (%2)").arg(label, patterns.join(u' '));
    }
    // A filter with no usable pair yields an empty string.
    return names.join(QStringLiteral(";;"));
}

// The name a dialog opens with: the given or remembered one in the folder the user chose
// last; a bare name or pattern in the folder the program's dialogs start in, its working
// folder while the account may write there.
QString dialogStartName(const QString& name)
{
    // Only a name containing '/' counts as carrying a folder. For example, "/data/a.set" passes
    // "/data" as the last folder and keeps "a.set", while "*.set" passes an empty folder and keeps
    // "*.set".
    const QFileInfo given(name);
    const QString lastFolder = name.contains(u'/') ? given.absolutePath() : QString();
    // Only the file-name part is joined onto the folder chosen, so a folder inside the name counts
    // only through FileDialogStartFolder.
    return QDir(tarn::paths::FileDialogStartFolder(lastFolder, QDir::currentPath())).filePath(given.fileName());
}

} // namespace

std::optional<QString> ProgramOperations::ShowOpenDialog(const tarn::link::FileDialogRequest& request)
{
    // An empty name in the request falls back to the last name chosen in either dialog.
    const QString chosen = QFileDialog::getOpenFileName(
        window_, request.title, dialogStartName(request.fileName.isEmpty() ? commonDialogFileName_ : request.fileName),
        dialogFilter(request.filter));
    // On cancel the remembered name stays as it was.
    if (chosen.isEmpty())
        return std::nullopt;
    // The chosen name is kept for the next open or save and for the print-out through
    // CommonDialogFileName.
    commonDialogFileName_ = chosen;
    return chosen;
}

std::optional<QString> ProgramOperations::ShowSaveDialog(const tarn::link::FileDialogRequest& request)
{
    // A dialog object is used instead of the static getter so a default suffix can be set on it.
    QFileDialog dialog(window_, request.title,
                       dialogStartName(request.fileName.isEmpty() ? commonDialogFileName_ : request.fileName),
                       dialogFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // With a default extension, a name typed without one gets that extension added.
    if (!request.defaultExtension.isEmpty())
        dialog.setDefaultSuffix(request.defaultExtension);
    // A rejected dialog or an empty selection leaves the remembered name unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    commonDialogFileName_ = dialog.selectedFiles().constFirst();
    return commonDialogFileName_;
}

void ProgramOperations::ShowPIDForm()
{
    // Until SetScreenHooks has run, this and the two metering calls below do nothing.
    if (pidWindow_)
        pidWindow_();
}

void ProgramOperations::RunMetering()
{
    if (runMetering_)
        runMetering_();
}

void ProgramOperations::RunStepResponseMetering()
{
    if (runStepResponse_)
        runStepResponse_();
}

void ProgramOperations::ShowAbout()
{
    // The about box shows the same build texts given at construction.
    AboutBox box(info_, window_);
    box.exec();
}

} // namespace tarn::mainwin
