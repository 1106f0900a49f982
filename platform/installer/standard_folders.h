// The folder properties the installer sets on every run (WindowsFolder, SystemFolder,
// AppDataFolder, ProgramMenuFolder, ...), each a fixed folder of the machine root. A
// package names them as folders of its Directory table and as the folders of its rows
// (an INI file in WindowsFolder, a file removed from TempFolder), and formats them in
// its texts ("[CommonAppDataFolder]Maker\").
#pragma once

#include <QString>
#include <QStringList>

namespace tarn::installer {

// Every standard folder property's name.
const QStringList& StandardFolderNames();

// The Windows path, with a closing backslash, of the standard folder property `name`;
// empty when `name` is none. An installation for all users (allUsers) puts the desktop,
// start menu, programs menu and start-up folders in the all-users profile.
QString StandardFolderPath(const QString& name, bool allUsers);

} // namespace tarn::installer
