// Splits a registry key path into its names.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tarn::registry {

// "Software\Tallis" -> {"Software", "Tallis"}; one leading backslash is dropped and ""
// is the root itself ({}). nullopt for a path with an empty name in it.
std::optional<QStringList> splitKeyPath(const QString& path);

// The form names are compared in: case folded, so "Tallis" and "TALLIS" are one key.
QString foldedName(const QString& name);

} // namespace tarn::registry
