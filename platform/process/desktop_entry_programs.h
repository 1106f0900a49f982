// Which programs opening a desktop entry starts, read from the entry itself, so that a
// run as root can hold them to the rule of the programs it starts itself.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tarn::process {

// The absolute paths of the programs that opening the desktop entry held by `entryFd`
// (read from its current place on) may start: the program of its Exec key, and when
// that is env, the program env starts; the program its TryExec key names. A bare name
// is looked up in PATH, as the desktop does. Empty for an entry with no Exec (a link,
// which starts no program). `environment` (when given) receives the variables env sets
// for the programs ("NAME=value"). Nullopt with `why` when the entry cannot be read,
// does not show which program it starts, or starts a shell with a command line.
std::optional<QStringList> ProgramsDesktopEntryStarts(int entryFd, QString* why, QStringList* environment = nullptr);

} // namespace tarn::process
