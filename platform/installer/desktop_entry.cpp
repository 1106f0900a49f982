#include "platform/installer/desktop_entry.h"

#include "platform/process/desktop_exec.h"
#include "platform/process/windows_command_line.h"

namespace tarn::installer {

QString DesktopEntryText(const DesktopEntry& entry)
{
    using tarn::process::DesktopEntryString;
    // A document (or a folder) is opened by the desktop's program for its type, as
    // Windows opens a shortcut's document.
    const QString program = entry.document ? QStringLiteral("xdg-open") : entry.program;
    const QStringList arguments =
        entry.document ? QStringList{entry.program} : tarn::process::SplitWindowsCommandLine(entry.arguments);
    const QString exec = entry.machineRoot.isEmpty()
        ? tarn::process::DesktopExecValue(program, arguments)
        : tarn::process::DesktopExecValueInRoot(entry.machineRoot, program, arguments);
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nComment=%2\nExec=%3\n")
                       .arg(DesktopEntryString(entry.name.simplified()), DesktopEntryString(entry.comment.simplified()),
                            exec);
    if (!entry.workingFolder.isEmpty())
        text += QStringLiteral("Path=%1\n").arg(DesktopEntryString(entry.workingFolder));
    if (!entry.icon.isEmpty())
        text += QStringLiteral("Icon=%1\n").arg(DesktopEntryString(entry.icon));
    if (!entry.categories.isEmpty())
        text += QStringLiteral("Categories=%1\n").arg(DesktopEntryString(entry.categories));
    return text;
}

} // namespace tarn::installer
