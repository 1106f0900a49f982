// The installer variable file: the script's state for the package's own use, written
// before each installer run and deleted after it. Records of three lines: name,
// value, "$ex". The file lives in a folder only its owner may enter (0700), is
// created new (0600) and never through a link, and a line break inside a name or value
// is written as "$NEWLINE$", so no value can add a record of its own.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace tarn::setup {

using VariableRecords = QList<QPair<QString, QString>>;

// Writes the records into <folder>/<fileName> (native folder, made private when it is
// ours, refused when others may write to it). The file's native path, or nullopt and
// *error.
std::optional<QString> WriteInstallerVariableFile(const QString& folder, const QString& fileName,
                                                  const VariableRecords& records, QString* error);

// A name or value as it stands in the file: every line break as "$NEWLINE$".
QString VariableFileText(const QString& text);

// The standard installer property names (case ignored), which the file leaves out.
bool IsInstallerPropertyName(const QString& name);

} // namespace tarn::setup
