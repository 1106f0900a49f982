// Shortcuts in the machine root's start menu or on its desktop are also exported as
// desktop entries into the desktop's applications folder, so that they appear in the
// desktop's own applications menu.
#pragma once

#include <QString>
#include <QStringList>

namespace tarn::installer {

// Where the desktop entry written at entryNative (a native path in the machine root)
// is also written: empty unless it lies in a start menu or on a desktop of the machine
// root. All users' entries go to the system's applications folder (the first folder of
// $XDG_DATA_DIRS, "/usr/local/share" by default, + "/applications") when this process
// may write there, else, like one user's entries, to the user's ($XDG_DATA_HOME, by
// default ~/.local/share, + "/applications"). The file's name is made of the product's
// and the entry's names, lower case, other characters than letters and digits written
// as "-": "tarnq750-suite-quillon.desktop".
QString DesktopExportPath(const QString& entryNative, const QString& productName);

// The desktop's data folder that what a product installs for all users (allUsers) or
// for one user is exported to: the system's (the first folder of $XDG_DATA_DIRS,
// "/usr/local/share" by default) for all users when this process may write its
// applications folder, else the user's ($XDG_DATA_HOME, by default ~/.local/share).
QString DesktopDataFolder(bool allUsers);
// A file name in an export folder owned by the product: the parts (the product's name
// first) lower case, other characters than letters and digits written as "-", joined
// by "-", then suffix; empty when no part has a letter or digit.
QString DesktopExportName(const QStringList& parts, const QString& suffix);

// Where a path lies among the desktop's folders that entries, their icons and file
// types are exported to (the system's and the user's applications folders, icon theme
// size folders and shared-mime-info package folders): a file directly in one, one of
// those folders, a folder above one, or none.
// Besides the folders the environment names now, those an installation's records name
// while a RecordedDesktopData lives.
enum class DesktopExportPlace { None, File, Folder, AboveFolder };
DesktopExportPlace DesktopExportPlaceOf(const QString& native);
// Whether the file at a Windows path may lie directly in one of those folders, judged
// before any conversion by its folder's last name alone, whatever the case ("", "." and
// ".." may be anything): a product's record lists thousands of files, of which only
// these need converting.
bool MayLieInDesktopExportFolder(const QString& windowsPath);

// While it lives, the desktop's data folders that an installation exported to, as its
// own records show them (the native paths of the files it placed), count among the
// desktop's folders: its removal or repair finds what it exported whatever the
// environment of the shell it is started from names now. Only records that no other
// account could have changed may be given (see paths::MachineRecordsAreOwn()).
class RecordedDesktopData {
public:
    explicit RecordedDesktopData(const QStringList& placedFiles);
    ~RecordedDesktopData();
    RecordedDesktopData(const RecordedDesktopData&) = delete;
    RecordedDesktopData& operator=(const RecordedDesktopData&) = delete;

private:
    QStringList before_;
};

// The same exported file in the desktop's data folders the environment names now, where
// those differ from the one it lies in: an entry, picture or file type the product
// exported there too (from a shell with other variables) goes with it.
QStringList DesktopExportTwins(const QString& exported);
// The name in the desktop's icon theme of the picture of an entry, made of the
// product's name and the icon's key like the entry's file name: "tarnq750-suite-quillon".
QString DesktopIconName(const QString& productName, const QString& iconKey);
// Where the picture of that size goes beside the entry exported from entryNative:
// <data>/icons/hicolor/<size>x<size>/apps/<iconName>.png in the same data folder as
// the entry; empty when the entry is not exported.
QString DesktopIconPath(const QString& entryNative, const QString& iconName, int size);
// The same in the data folder given (DesktopDataFolder()).
QString DesktopIconPathIn(const QString& dataFolder, const QString& iconName, int size);

} // namespace tarn::installer
