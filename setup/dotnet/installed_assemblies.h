// The assemblies an installer package installs, read from its assembly tables.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tarn::setup {

// The (name, version) lists of the package's assemblies, one entry per component and
// name row; nullopt when the package cannot be opened or a query fails.
struct AssemblyLists {
    QStringList names;
    QStringList versions;
};
std::optional<AssemblyLists> ReadInstalledAssemblies(const QString& nativePackage);

} // namespace tarn::setup
