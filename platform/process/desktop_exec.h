// How a desktop entry (".desktop" file) names the program it starts: the Exec key's
// quoting and the escapes of the file's string values, in one place for every entry
// the programs write (shortcuts, menu entries, the setup's resume at log-in).
#pragma once

#include <QString>
#include <QStringList>

namespace tarn::process {

// A value of type string: a backslash and the control characters as their escapes.
QString DesktopEntryString(const QString& text);

// The value of Exec= that starts exactly program with arguments: each argument quoted
// when it holds a reserved character, '"', '`', '$' and '\' escaped inside the quotes,
// '%' doubled (a single one starts a field code); then the string escapes.
// The argument at fileArgument (none when negative) is written as the field code %f,
// where the desktop puts the path of the file it opens with the entry.
QString DesktopExecValue(const QString& program, const QStringList& arguments, qsizetype fileArgument = -1);

// The same, started in the machine root given (TARN_ROOT set by env), for entries read
// outside the machine root: the desktop's applications menu starts them without it.
QString DesktopExecValueInRoot(const QString& machineRoot, const QString& program, const QStringList& arguments,
                               qsizetype fileArgument = -1);

} // namespace tarn::process
