/*
 * Checks an installed password, then writes the two data files into a folder: the password in its
 * installed layout, and a settings file made from default settings and the program's build info.
 * The checks run before the folder is made, so a rejected password leaves nothing on disk.
 */
#include "tools/suitefiles/suite_files.h"

#include "platform/files/whole_file.h"
#include "configurator/link/connection/password_file.h"
#include "configurator/link/files/settings_file_format.h"
#include "configurator/link/settings_model.h"
#include "configurator/mainwin/build_info.h"

#include <QDir>

namespace tarn::suitefiles {

bool WriteSuiteDataFiles(const QString& folder, const QString& password, QString* error)
{
    // The installed layout holds up to eight characters, each within Latin-1; the stored
    // form of a longer password would silently differ from what the user is told.
    const QString trimmed = password.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 8) {
        *error = QStringLiteral("the installed password must have 1 to 8 characters");
        return false;
    }
    // Each character must fit in one Latin-1 byte, and '*' is refused as well; for example "abc*"
    // has a valid length but fails here.
    for (const QChar c : trimmed)
        if (c.unicode() > 0xff || c == QLatin1Char('*')) {
            *error = QStringLiteral("the installed password holds a character its file cannot carry: %1").arg(c);
            return false;
        }
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot make the folder %1").arg(folder);
        return false;
    }
    const QDir dir(folder);
    const QByteArray passwordFile = tarn::link::EncodeInstalledLayout(tarn::link::StoredPasswordForm(trimmed));
    // The defaults start as a fresh UnitSettings, and ApplyDefaultSettings fills them in place
    // before they are formatted.
    tarn::link::UnitSettings defaults;
    tarn::link::ApplyDefaultSettings(defaults);
    const QByteArray settingsFile = tarn::link::FormatSettingsFile(defaults, tarn::mainwin::ProgramBuildInfo());
    // Because of the &&, the settings file is not written when the password file fails, and error
    // holds the reason for that first failure.
    return tarn::files::WriteWholeFile(dir.filePath(PasswordFileName), passwordFile, error)
        && tarn::files::WriteWholeFile(dir.filePath(DefaultSettingsFileName), settingsFile, error);
}

} // namespace tarn::suitefiles
