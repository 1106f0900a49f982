// The machine root is the one place an installation may change: every folder, file and
// journal path is held to it here.
#pragma once

#include <QString>

namespace tarn::installer {

// The path of a native path below the machine root, relative to it ("drive_c/x/y");
// empty when it is not below the root (the root itself, another folder, a path with
// "." or ".." parts, an empty path).
QString PathBelowMachineRoot(const QString& native);

// Why a Windows path cannot receive anything of an installation: it names nothing of
// this machine, or lies outside the machine root. Empty when it lies inside.
QString WhyOutsideMachineRoot(const QString& windowsPath);

// Whether a name from a package's row names one entry of a folder: not empty, not "."
// or "..", without a folder separator, a drive or stream colon or a NUL. Wildcards
// ("*", "?") are allowed, for the rows that match names.
bool IsPlainFileName(const QString& name);

// Why a row cannot act on `name` in the folder a property gives (a Windows path): the
// folder lies outside the machine root, or the name is no plain file name (an empty
// name stands for the folder itself). Empty when both are fine.
QString WhyRowPathRefused(const QString& folderWindows, const QString& name);

// The refusal of a package's row that reaches out of the machine root, naming the
// table and the row.
QString RowRefusal(const QString& table, const QString& row, const QString& why);

} // namespace tarn::installer
