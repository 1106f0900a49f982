// Files that the setup program reads, writes, makes, renames or deletes on a script's
// behalf, by their native paths. A path inside the machine root is reached from the
// root's handle (paths/machine_root_access.h): the root may belong to another account,
// whose links are never followed there, while a link of the running account is. A path
// elsewhere (a script may name any folder of the host) is used as it stands.
#pragma once

#include "platform/files/file_handle.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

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

// The folder that holds a script's file, opened once, for the files a command reads,
// makes, renames and deletes beside that file (a setup program built from a script, a
// library copied next to it). Inside the machine root the folder is reached from the
// root's handle, and another account's link at a name is neither followed, replaced
// nor removed; elsewhere the folder is opened by its path and its names are taken as
// the system finds them. Every failure comes with `why` naming the path and the reason.
class ScriptFolder {
public:
    // The folder holding the native path's last name, opened; nullopt when it cannot be.
    static std::optional<ScriptFolder> Holding(const QString& native, QString* why);

    // The last name of the path the folder was opened for.
    const QByteArray& fileName() const { return fileName_; }
    // The native path of the entry `name`, for messages.
    QString pathOf(const QByteArray& name) const;
    // Whether anything (a link as itself) stands at `name`.
    bool Holds(const QByteArray& name) const;
    // Why the entry `name` must stay as it is: it is another account's link in the
    // machine root. Empty otherwise.
    QString WhyForeignLink(const QByteArray& name) const;

    // The regular file `name`, opened for reading without blocking (a pipe or device at
    // the name is refused); inside the machine root a link at it is followed only when
    // the running account made it.
    tarn::files::FileHandle OpenForReading(const QByteArray& name, QString* why) const;
    // A new file at `name` with `mode`: never made through a link or over anything
    // that stands there already.
    tarn::files::FileHandle Create(const QByteArray& name, mode_t mode, QString* why) const;
    // Gives the entry `from` (a link as itself) the name `to` in the same folder; with
    // Replace::Never an entry at `to` stays and the rename fails.
    enum class Replace { Never, Existing };
    bool Rename(const QByteArray& from, const QByteArray& to, Replace replace, QString* why) const;
    // Deletes a file, a link (as itself) or an empty folder, as DeleteScriptEntry does.
    bool Delete(const QByteArray& name, QString* why) const;

private:
    ScriptFolder(tarn::files::FileHandle handle, QString path, QByteArray fileName, bool insideRoot);

    tarn::files::FileHandle handle_;
    QString path_;
    QByteArray fileName_;
    bool insideRoot_ = false;
};

} // namespace tarn::setup
