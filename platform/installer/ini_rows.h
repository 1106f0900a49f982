// The rows that edit INI files: IniFile (add a line, create a line only where the key
// is missing, add a tag to a comma-separated value) and RemoveIniFile (remove a line,
// remove a tag), in Windows-1252 as Windows keeps INI files. The removal of a
// component takes away what its IniFile rows added.
#pragma once

#include "platform/installer/row_context.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarn::installer {

// The two steps of a run's INI edits. Remove: the RemoveIniFile rows of the components
// being installed and the undoing of the IniFile rows of those being removed, before
// the files are removed and installed. Write: the IniFile rows of the components being
// installed, once the files are in place (an INI file the package installs is edited,
// not replaced by the package's copy).
enum class IniPhase { Remove, Write };

// The rows of one step. False with the journal's error, or with `error` set for a file
// that cannot be read or a value the code page cannot hold.
bool iniFileRows(RowContext& rows, IniPhase phase, QString* error);

// The refusal, naming the table and the row, of the first of these rows that would
// edit a file outside the machine root (or one whose name is no plain file name);
// nullopt when every one stays inside. Asked before anything is done.
std::optional<QString> refusalOfIniRowPaths(const RowContext& rows);

// One edit of an INI file's bytes; nullopt when a text cannot be written in
// Windows-1252. Sections and keys compare without regard to case.
// RemoveOwnLine removes the line only while it holds `value`: the undoing of a line the
// package wrote, which leaves a line someone has changed since (or that was there first).
enum class IniEdit { AddLine, CreateLine, AddTag, RemoveLine, RemoveOwnLine, RemoveTag };
std::optional<QByteArray> editIni(const QByteArray& bytes, IniEdit edit, const QString& section, const QString& key,
                                  const QString& value);

} // namespace tarn::installer
