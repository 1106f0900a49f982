/*
 * Builds the text of a ".desktop" file from a DesktopEntry: the program started (xdg-open for a
 * document), its arguments split by Windows rules, a file's place when a media type is set, and
 * Exec= made either plainly or to start inside the machine root, followed by optional keys written
 * only when their field is not empty.
 */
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
    QStringList arguments =
        entry.document ? QStringList{entry.program} : tarn::process::SplitWindowsCommandLine(entry.arguments);
    // The file's index among the arguments, or -1 for none; with a media type it is the "%1"
    // argument, else an empty argument added at the end, so {"/q","%1"} and {"/q"} both give 1.
    qsizetype file = -1;
    if (!entry.mimeType.isEmpty()) {
        file = arguments.indexOf(QStringLiteral("%1"));
        if (file < 0) {
            file = arguments.size();
            arguments.append(QString());
        }
    }
    const QString exec = entry.machineRoot.isEmpty()
        ? tarn::process::DesktopExecValue(program, arguments, file)
        : tarn::process::DesktopExecValueInRoot(entry.machineRoot, program, arguments, file);
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nComment=%2\nExec=%3\n")
                       .arg(DesktopEntryString(entry.name.simplified()), DesktopEntryString(entry.comment.simplified()),
                            exec);
    if (!entry.workingFolder.isEmpty())
        text += QStringLiteral("Path=%1\n").arg(DesktopEntryString(entry.workingFolder));
    if (!entry.icon.isEmpty())
        text += QStringLiteral("Icon=%1\n").arg(DesktopEntryString(entry.icon));
    if (!entry.categories.isEmpty())
        text += QStringLiteral("Categories=%1\n").arg(DesktopEntryString(entry.categories));
    if (!entry.mimeType.isEmpty())
        text += QStringLiteral("MimeType=%1;\nNoDisplay=true\n").arg(DesktopEntryString(entry.mimeType));
    return text;
}

} // namespace tarn::installer
