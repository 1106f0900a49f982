// How a desktop entry (".desktop" file) names the program it starts: the Exec key's
// quoting and the escapes of the file's string values, in one place for every entry
// the programs write (shortcuts, menu entries, the setup's resume at log-in).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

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

// The reading of DesktopEntryString(): a value of type string as the file holds it, its
// escapes undone. Nullopt with `why` for a backslash that starts no escape.
std::optional<QString> DesktopEntryStringValue(const QString& value, QString* why);

// One word of an Exec value as the desktop splits it: quotes and escapes removed, "%%"
// read as '%'. A field code (%f, %U, ...) is kept as written and marks the word, since
// the desktop puts its own text in its place.
struct DesktopExecWord {
    QString text;
    bool hasFieldCode = false;

    bool operator==(const DesktopExecWord&) const = default;
};

// The words of an Exec value as it stands in the file (the string escapes first, then
// the Exec quoting), the program first: the reading of DesktopExecValue(). Nullopt with
// `why` for a value the desktop entry rules do not allow (an unknown escape, an open
// quote, a reserved character outside quotes, a lone '%').
std::optional<QList<DesktopExecWord>> DesktopExecArguments(const QString& execValue, QString* why);

} // namespace tarn::process
