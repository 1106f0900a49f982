// Files that the setup program reads whole, writes whole or deletes on a script's
// behalf, by their native paths. A path inside the machine root is reached from the
// root's handle (paths/machine_root_access.h): the root may belong to another account,
// whose links are never followed there, while a link of the running account is. A path
// elsewhere (a script may name any folder of the host) is used as it stands.
#pragma once

#include "platform/files/file_handle.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarn::setup {

// Whether the native path lies below the machine root, where it is reached by handles.
bool InsideMachineRoot(const QString& native);

// The folder itself, opened: never through a link at its own name (a tree is emptied
// only from a real folder). Invalid with `why` naming the path and the reason.
tarn::files::FileHandle OpenScriptFolder(const QString& native, QString* why);

// The whole file, as files::ReadWholeFile reads one; nullopt with `why` naming the path
// and the reason otherwise. `missing` tells a file that is not there at all.
std::optional<QByteArray> ReadScriptFile(const QString& native, qint64 sizeLimit, QString* why,
                                         bool* missing = nullptr);

// Writes the file whole or not at all; an existing file keeps its owner, group and
// mode. False with `why` naming the path and the reason.
bool WriteScriptFile(const QString& native, const QByteArray& bytes, QString* why);

// Deletes a file, a link (as itself) or an empty folder; nothing there is no failure.
// Inside the machine root a link of another account stays: it is that account's. False
// with `why` naming the path and the reason.
bool DeleteScriptEntry(const QString& native, QString* why);

} // namespace tarn::setup
