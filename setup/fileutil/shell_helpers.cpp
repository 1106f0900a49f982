#include "setup/fileutil/shell_helpers.h"

#include "setup/fileutil/file_system.h"
#include "setup/fileutil/program_start.h"
#include "platform/files/file_handle.h"
#include "platform/paths/native_files.h"
#include "platform/process/desktop_entry_programs.h"
#include "platform/process/windows_command_line.h"

#include <QCoreApplication>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

#include <optional>

#include <unistd.h>

namespace tarn::setup {

int GetScreenDpi()
{
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        ? QGuiApplication::primaryScreen()
        : nullptr;
    return screen ? qRound(screen->logicalDotsPerInchX()) : -1;
}

bool BrowseForFolder(const QString& title, const QString& root, QString& folder, QWidget* owner, bool silent)
{
    folder.clear();
    if (silent || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString start = root.isEmpty() ? QString() : NativePath(root);
    const QString chosen = QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return false;
    folder = WindowsPath(chosen);
    return !folder.isEmpty();
}

namespace {

bool isDesktopEntry(const QFileInfo& info)
{
    return info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0;
}

// A folder, a document or a desktop entry is opened the way the desktop opens it: by
// its opener program, with the path as its one argument.
bool opensThroughDesktop(const QFileInfo& info)
{
    return info.isDir() || !info.isExecutable() || isDesktopEntry(info);
}

// For root: the entry, and the programs opening it starts, are held to the rule of the
// programs root starts itself, with the loader variables env sets for them. The entry is read through the handle its check opened;
// the programs are checked by the paths the opener then finds them at, which no other
// account can change once the check has passed.
bool rootMayOpenDesktopEntry(const QString& entry, QString* why)
{
    const tarn::files::FileHandle handle = tarn::paths::OpenFileToRun(entry, why);
    if (!handle)
        return false;
    QString reason;
    QStringList environment;
    const std::optional<QStringList> programs
        = tarn::process::ProgramsDesktopEntryStarts(handle.get(), &reason, &environment);
    if (!programs) {
        if (why)
            *why = entry + QStringLiteral(": ") + reason;
        return false;
    }
    for (const QString& program : *programs) {
        if (!tarn::paths::OpenFileToRun(program, &reason, environment)) {
            if (why)
                *why = entry + QStringLiteral(": the program it starts is refused: ") + reason;
            return false;
        }
    }
    return true;
}

// What the desktop's opener said by its exit status (as it documents them), after the
// reason the file went to it rather than being started.
QString whyNotOpened(const QFileInfo& info, qint32 status)
{
    const QString what = info.isDir()           ? QStringLiteral("it is a folder")
                         : isDesktopEntry(info) ? QStringLiteral("it is a desktop entry")
                                                : QStringLiteral("it may not be executed (no execute permission)");
    const QString said = status == 1   ? QStringLiteral("it was called wrongly")
                         : status == 2 ? QStringLiteral("the file does not exist or cannot be read")
                         : status == 3 ? QStringLiteral("no program on this machine opens it")
                         : status == 4 ? QStringLiteral("the program it started for the file failed")
                         : status < 0  ? QStringLiteral("it did not end normally")
                                       : QStringLiteral("it failed");
    return QStringLiteral("%1: %2, so it was handed to xdg-open, which could not open it: %3 (exit status %4)")
        .arg(info.absoluteFilePath(), what, said, QString::number(status));
}

} // namespace

qint32 ShellExecuteAndWait(const QString& file, const QString& parameters, bool show, bool wait, QString* why)
{
    (void)show; // programs of this machine open their own windows
    const QString native = NativePath(file);
    const QFileInfo info(native);
    if (native.isEmpty() || !info.exists()) {
        if (why)
            *why = (native.isEmpty() ? file : native) + QStringLiteral(": no such file or folder");
        return -1;
    }
    ProgramStart start;
    const bool throughDesktop = opensThroughDesktop(info);
    if (throughDesktop) {
        if (::geteuid() == 0 && isDesktopEntry(info) && !rootMayOpenDesktopEntry(info.absoluteFilePath(), why))
            return -1;
        start.program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (start.program.isEmpty()) {
            if (why)
                *why = QStringLiteral("nothing on this machine opens documents (no xdg-open)");
            return -1;
        }
        start.arguments = QStringList{info.absoluteFilePath()};
    } else {
        start.program = info.absoluteFilePath();
        start.arguments = tarn::process::SplitWindowsCommandLine(parameters);
    }
    const pid_t pid = StartProgram(start, why);
    if (pid < 0)
        return -1;
    if (!wait) {
        ReleaseProgram(pid);
        return kStillActive;
    }
    const qint32 code = WaitForProgram(pid);
    // The opener's own failure means no program could open the file; its words went to
    // standard error, so the reason is told here too.
    if (throughDesktop && code != 0) {
        if (why)
            *why = whyNotOpened(info, code);
        return -1;
    }
    return code;
}

} // namespace tarn::setup
