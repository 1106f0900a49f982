// The ".tarn" settings file as bytes: writing the model into the fixed 124-line layout,
// and checking a whole file before anything of it reaches the model.
#pragma once

#include "configurator/link/settings_model.h"

#include <QByteArray>
#include <QString>

#include <array>

namespace tarn::link {

// The layout number this program writes as the last two characters of the version text.
inline constexpr int SettingsFileLayout = 2;
inline constexpr int SettingsFileLineCount = 124;
inline const QString SettingsFileTrailer =
    QStringLiteral("============= All settings were saved ===============");

// The program's four version texts (major, minor, revision, fixed fourth part).
using BuildVersion = std::array<QString, 4>;

// A settings file holds one short line per setting: a few kilobytes.
inline constexpr qint64 SettingsFileSizeLimit = 256 * 1024;

// "1.06.04.03.02": the program's version and the layout number.
QString SettingsFileVersionText(const BuildVersion& build);

// The eight groups cnf to vpf in file order (Calib never goes into a file).
const std::array<SettingGroup, 8>& SettingsFileGroups();

// The whole file: 124 lines, each ended by CR LF.
QByteArray FormatSettingsFile(const UnitSettings& settings, const BuildVersion& build);

// One item of a line as the reader takes it: blanks before it skipped; a quoted item runs
// to the closing quote (quotes dropped), any other item to the first comma or the end.
struct FileItem {
    QString text;
    bool quoted = false;
    QString rest; // what follows the item on its line (after a quoted item's closing quote)
};
FileItem ReadFileItem(const QString& line);

// The lowest and highest value a file may hold for an item.
struct FileValueRange {
    double low = 0;
    double high = 0;
};
FileValueRange SettingsFileValueRange(SettingGroup group, int item);

enum class SettingsFileVerdict {
    Accepted,
    NewerLayout,  // written by a newer program with a layout this one cannot read
    WrongVersion, // the version line is not one this program reads
    Damaged,      // truncated, garbled or out of range: see `problem`
};

struct SettingsFileCheck {
    SettingsFileVerdict verdict = SettingsFileVerdict::Damaged;
    QString problem;       // for Damaged: where and what ("line 40: ...")
    UnitSettings settings; // when accepted: the model as the file leaves it
};

// Checks the whole file and, only when every line is right, gives the model with the
// file's groups applied to `current`: cnt item 3 of 100 becomes 200, and the set items
// that the screens fix (7, 8, 11, 12, 15, 16) get their fixed values.
SettingsFileCheck CheckSettingsFile(const QByteArray& bytes, const UnitSettings& current, const BuildVersion& build);

} // namespace tarn::link
