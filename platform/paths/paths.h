// The one place that maps Windows locations onto this machine: one directory (the
// machine root) stands for the Windows machine, drive C: lies inside it, drive Z: is
// the Linux root, and the special folders are fixed folders inside drive C:.
#pragma once

#include <QString>

#include <optional>

namespace tarn::paths {

// $TARN_ROOT, else $XDG_DATA_HOME/tarnq750-suite (~/.local/share/tarnq750-suite);
// absolute, without a trailing slash, created when missing.
QString machineRoot();

// Makes the machine root at the absolute `root` when nothing stands at its name: the
// folders above it as any folder is made, the root itself private to the running
// account (0700) whatever the umask, since it holds that account's registry and files.
// An install for all users opens the root to the other accounts itself. Where anything
// stands at the name, a link too, nothing is changed or followed: opening the root
// judges it (machine_root_access.h). False with `why` when the root cannot be made.
bool MakeMissingMachineRoot(const QString& root, QString* why);

// The machine root of the running account when TARN_ROOT names none:
// $XDG_DATA_HOME/tarnq750-suite (~/.local/share/tarnq750-suite); not created here.
QString DefaultMachineRoot();

// The native folder that stands for a drive: <root>/drive_<letter> (lower case) for
// every letter but Z, which is "/". Empty for anything that is not a letter A-Z.
QString driveRoot(QChar driveLetter);

// "C:\X\Y" -> <root>/drive_c/X/Y, "Z:\a" -> "/a". Each component that already exists is
// taken with the case it has on disk; new components keep the case given. "\" and "/"
// both separate; a trailing separator is kept. A path without a drive, or a drive
// without a backslash ("C:x"), is taken from the current folder as Windows would.
// Empty when the path cannot be mapped: empty input, a share ("\\server\share"), a
// device ("\\.\COM1"), a drive that is no letter, a NUL, or ".." that climbs out of
// its drive.
QString toNative(const QString& windowsPath);

// The inverse: "<root>/drive_c/X" -> "C:\X", any other path -> "Z:\...". A relative
// path is taken from the current folder first; "." and ".." are resolved as text.
// Empty for empty input and for a name holding a backslash, which Windows cannot
// spell (the folders of the machine root itself may hold one: they are no part of the
// Windows form).
QString toWindows(const QString& nativePath);

enum class SpecialFolder {
    CommonAppData,
    AppData,
    LocalAppData,
    ProgramFiles,
    CommonFiles,
    Windows,
    System,
    Temp,
    Desktop,
    CommonDesktop,
    StartMenu,
    CommonStartMenu,
    Programs,
    CommonPrograms,
    Startup,
    CommonStartup,
    Personal,
    CommonDocuments,
    Fonts,
    Favorites,
    CommonFavorites,
    Music,
    CommonMusic,
    Pictures,
    CommonPictures,
    Videos,
    CommonVideos,
    NetHood,
    PrintHood,
    InternetCache,
    Cookies,
    AdminTools,
    CommonAdminTools,
    Recent,
    SendTo,
    Templates,
    CdBurnArea,
    Profile,
    Profiles,
};

// The native path of a special folder inside <root>/drive_c, created when missing.
QString specialFolder(SpecialFolder f);

// The same folder as a Windows path without a trailing backslash ("C:\ProgramData").
QString specialFolderWindows(SpecialFolder f);

// The folder that a shell folder number (as install scripts and the shell's folder
// queries use them, e.g. 35 for the common application data) stands for; nullopt for a
// number that names no folder of this machine.
std::optional<SpecialFolder> specialFolderFromShellId(int shellFolderId);

} // namespace tarn::paths
