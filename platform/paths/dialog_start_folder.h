// The folder a program's file dialog opens in. A program installed for all users runs
// in its own folder, which other accounts may read but not change: a dialog that
// opened there would have them save where the save then fails.
#pragma once

#include <QString>

namespace tarn::paths {

// `lastUsed` (the folder the user chose last) while it is still a folder; else
// `programsChoice` (the folder the program would open, its own by default) when the
// running account may write in it; else the account's documents folder, or its home
// when it has none.
QString FileDialogStartFolder(const QString& lastUsed, const QString& programsChoice);

} // namespace tarn::paths
