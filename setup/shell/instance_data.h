// The instance data file of an installed product: its component selection, target
// folders and persisted script variables, which the next run of its setup program
// reads back. UTF-8 lines ended by CR LF: six lists each closed by a "$" line, then
// TARGETDIR, ALLUSERS, STARTMENU, the data folder, then name/value line pairs (the
// 64-bit mode under the name "QOPF64WOW").
#pragma once

#include "setup/shell/component_model.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarn::setup {

struct EngineContext;

inline const QString kMode64Name = QStringLiteral("QOPF64WOW");
// Component lists and persisted variables of one product: kilobytes, seldom more.
inline constexpr qint64 kInstanceDataSizeLimit = 4 * 1024 * 1024;

struct InstanceData {
    QStringList componentNames;
    QStringList componentSelected;
    QStringList deletedComponents;
    QStringList hiddenComponents;
    QStringList lockedComponents;
    QStringList componentSizes;
    QString targetDir;
    QString allUsers;
    QString startMenu;
    QString dataFolder;
    QStringList pairs; // name, value (line breaks as "$NEWLINE$"), ...; the 64-bit mode among them

    bool operator==(const InstanceData&) const = default;
};

// Checks the whole structure first: nullopt for a file that ends inside its lists or
// before its four single lines, or whose pairs lack a value.
std::optional<InstanceData> ParseInstanceData(const QByteArray& bytes);
QByteArray SerializeInstanceData(const InstanceData& data);

// A value as one line: CR LF, and any lone CR or LF, become "$NEWLINE$".
QString ValueToInstanceLine(const QString& value);

// Reads the file into the run: nothing when it does not exist; raises ScriptError,
// changing nothing, when it cannot be read or is damaged. merge takes over only the
// selection of components that exist now and replaces the deleted, hidden and locked
// lists; merge or keepSizes leaves ComponentSizes as it is.
void ReadInstanceData(EngineContext& ctx, ComponentModel& model, const QString& nativeFile, bool merge, bool keepSizes);

// anew (or a file that does not exist yet) writes the whole file from the run;
// otherwise the old file's lists and single lines stay and only the persisted pairs
// are replaced. Written whole or not at all; raises ScriptError, leaving the old file
// as it was, when the old file is damaged or the new one cannot be written.
void WriteInstanceData(EngineContext& ctx, const ComponentModel& model, const QString& nativeFile, bool omitDataFolder,
                       bool anew);

} // namespace tarn::setup
