// Where an installed product's setup lies: its uninstall registration names the setup
// program kept in the product's engine cache. The plug-in commands look there for
// their setup sources, the installer back-end for the cache of the installed product.
#pragma once

#include <QString>

namespace tarn::setup {

// The key below which setups register their products for removal (+ title or code).
inline const QString kUninstallKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");

// Which registration roots are read, in this order.
enum class RegistrationScope {
    CurrentUser,
    LocalMachine,
    CurrentUserThenLocalMachine,
};

// The registration of a run: all users' products under the local machine, one user's
// under the current user.
RegistrationScope ScopeForAllUsers(bool allUsers);

// The "UninstallString" value of the product registered under its title; empty when
// the title is empty or cannot name a key, or nothing is registered (any error).
QString InstalledUninstallCommand(const QString& title, RegistrationScope scope);

// The program of an uninstall command: the first double quote removed and everything
// from the next one on cut off ("\"C:\a\setup\" REMOVE=TRUE" gives C:\a\setup).
QString UninstallProgram(const QString& uninstallCommand);

// The folder of the installed product's setup program, with a trailing backslash;
// empty when the product is not registered.
QString InstalledProductFolder(const QString& title, RegistrationScope scope);

} // namespace tarn::setup
