// Undoing a roll-back journal, and the recovery of the journals that dead runs left.
// Everything on disk is reached through handles without following links: the machine
// root may belong to another account than the installer's, who may turn any name in it
// into a link at any moment, and a journal found there steers nothing until it is known
// to be one this installer's runs made.
#pragma once

#include "platform/files/file_handle.h"
#include "platform/paths/machine_root_access.h"
#include "platform/registry/registry.h"

#include <QByteArray>
#include <QStringList>
#include <QVector>

#include <functional>

namespace tarn::installer {

using files::FileHandle;

using paths::OpenMachineRoot;

// Why the journal's entries must not be replayed (a path outside the machine root and
// the desktop's applications folders, a kept copy named outside the journal folder, an
// unknown entry); empty when every entry may be.
QString WhyJournalCannotReplay(const QVector<QStringList>& entries);

// Undoes the entries, last first, each path resolved from the root's handle (kept
// copies from the journal folder's). A change that was noted but never made is undone
// harmlessly: its kept copy or its target is simply not there. A file the run made
// ("new", with its device and inode) is removed only while its name still stands for
// that file. The desktop's databases of the export folders the entries changed are
// then built again. The lines returned say what was left and why, and which databases
// could not be built, for the trace log.
QStringList ReplayJournal(registry::Registry& reg, int rootFd, int folderFd, const QVector<QStringList>& entries);

// The desktop's export folders (native) in which the entries put or replaced a file.
QStringList ExportFoldersOf(const QVector<QStringList>& entries);

// Removes the journal folder `name` of the machine root, opened as `folderFd`, with all
// it holds, never following a link; false when anything stays. `removing` (when given)
// is told after each of the folder's entries, with how many are gone and how many
// there were.
bool RemoveJournalFolder(int rootFd, const QByteArray& name, int folderFd,
                         const std::function<void(qint64 done, qint64 all)>& removing = {});

// Rolls back (or, when the dead run had committed, only removes) the journal of every
// dead run in the machine root. A journal that is not plainly one of this installer's
// own (the folder a link or another account's or open to others, its lock or journal
// not a regular file of this account, an entry it may not replay) is left where it is;
// the returned lines say which and why, for the trace log.
QStringList RecoverJournals(registry::Registry& reg);

} // namespace tarn::installer
