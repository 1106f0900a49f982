#include "platform/installer/desktop_entry.h"

#include "platform/process/desktop_exec.h"
#include "platform/process/windows_command_line.h"

namespace tarn::installer {

QString DesktopEntryText(const DesktopEntry& entry)
{
    using tarn::process::DesktopEntryString;
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nComment=%2\nExec=%3\n")
                       .arg(DesktopEntryString(entry.name.simplified()), DesktopEntryString(entry.comment.simplified()),
                            entry.document
                                ? tarn::process::DesktopExecValue(QStringLiteral("xdg-open"), {entry.program})
                                : tarn::process::DesktopExecValue(
                                      entry.program, tarn::process::SplitWindowsCommandLine(entry.arguments)));
    if (!entry.workingFolder.isEmpty())
        text += QStringLiteral("Path=%1\n").arg(DesktopEntryString(entry.workingFolder));
    return text;
}

} // namespace tarn::installer
