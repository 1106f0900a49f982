// Starts the regulator simulator as COM1 of the machine root, then the configurator;
// when the configurator ends, the simulator is stopped. For trying the program
// without a regulator.
#pragma once

#include <QProcessEnvironment>

#include <optional>
#include <QString>
#include <QStringList>

namespace tarn::runwithregsim {

// Why the configurator cannot show a window here, or nothing when it can: a display
// (X11 or Wayland) or a platform named in QT_QPA_PLATFORM.
std::optional<QString> MissingDisplayText(const QProcessEnvironment& environment);

struct LaunchPlan {
    QString regsim;       // the simulator program
    QString configurator; // TarnQ750
    QString root;         // the machine root both use
    QStringList configuratorArguments;
};

// The password an installation ships (the logon's own messages name it): the build
// setting TARN_INSTALLED_PASSWORD, which the suite's setup installs too.
inline const QString InstalledPassword = QStringLiteral(TARN_INSTALLED_PASSWORD);

// A machine root that no installation has set up has no password file, and nobody could
// log on; it gets the file an installation ships. An existing file is left alone. The
// text to tell the user, or nothing when the file was there already.
std::optional<QString> EnsureInstalledPasswordFile();

// Runs the plan; the configurator's exit status, or a non-zero status (with the reason
// on standard error) when something could not be started.
int Run(const LaunchPlan& plan);

} // namespace tarn::runwithregsim
