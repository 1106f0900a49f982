// The logon check: the typed text against the password file, and the master form (the
// stored password followed by the installation's master suffix).
#pragma once

#include "configurator/link/connection/password_file.h"

#include <QString>

#include <optional>

namespace tarn::link {

// Where the logon looks: the password file and the master suffix. A test points them
// elsewhere.
struct PasswordSettings {
    QString filePath;
    std::optional<QString> masterSuffix; // nothing: the master form is off

    // The machine's: the file in the common application data, the suffix from
    // HKEY_LOCAL_MACHINE\Software\Tallis\TarnQ750, value "MasterSuffix".
    static PasswordSettings FromMachine();
};

// The suffix when `text` is one: exactly four capital letters A-Z.
std::optional<QString> ValidMasterSuffix(const QString& text);

struct PasswordCheck {
    bool accepted = false;
    bool master = false;
    QString boxText;      // the typed text, without the suffix after a master logon
    bool fileUnusable = false;
    QString unusableReason;
};

// `typed` is the box text as entered (not trimmed). Without a password file only the
// suffix alone opens; a file that cannot be used opens nothing.
PasswordCheck CheckUserPassword(const QString& typed, const PasswordSettings& settings);

} // namespace tarn::link
