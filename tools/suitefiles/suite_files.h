// The data files the suite's installer package carries, made from the programs' own
// code so that they are always in the form the configurator reads: the password file
// in its installed layout and a settings file of the default settings.
#pragma once

#include <QString>

namespace tarn::suitefiles {

inline const QString PasswordFileName = QStringLiteral("Confirm.ini");
inline const QString DefaultSettingsFileName = QStringLiteral("Default.tarn");

// Writes both files into `folder` (each whole or not at all). False, with the reason in
// `error`, when the password has no installed form or a file cannot be written.
bool WriteSuiteDataFiles(const QString& folder, const QString& password, QString* error);

} // namespace tarn::suitefiles
