// The environment variables an installation writes into the machine root's registry
// reach the programs the setup program starts afterwards ("Run Program", the finish
// page), as Windows hands a changed environment to new processes: the setup program
// compares the registry's environment before and after the installer run and changes
// its own environment, which its child processes inherit, by the difference.
#pragma once

#include <QMap>
#include <QString>

namespace tarn::setup {

struct RegistryEnvironment {
    QMap<QString, QString> machine, user; // name -> value as the registry holds it
};

RegistryEnvironment ReadRegistryEnvironment();

// Sets, changes and removes the variables that differ between the two. "Path" holds
// Windows folders separated by ";": the folders added become native folders added to
// PATH (before its folders when added in front of a folder the Path kept, else after
// them), the folders removed leave it. Other values are set as the registry holds
// them, "%NAME%" references expanded.
void PassEnvironmentChanges(const RegistryEnvironment& before, const RegistryEnvironment& after);

} // namespace tarn::setup
