// Splits a Windows path into its drive and components, without touching the disk.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace tarn::paths {

struct ParsedWindowsPath {
    enum class Kind {
        DriveAbsolute,  // "C:\x"
        DriveRelative,  // "C:x": from the current folder of that drive
        RootRelative,   // "\x": from the root of the current drive
        Relative,       // "x": from the current folder
        Unsupported,    // shares, devices, a drive that is no letter, NUL, empty text
    };
    Kind kind = Kind::Unsupported;
    QChar drive;                    // upper case; set for the two drive kinds
    QStringList components;         // as written, empty ones dropped; may hold "." and ".."
    bool trailingSeparator = false; // the text ended in "\" or "/"
};

ParsedWindowsPath parseWindowsPath(const QString& path);

// Applies "." and ".." to components. False when ".." climbs above the first component.
bool normalizeComponents(QStringList& components);

} // namespace tarn::paths
