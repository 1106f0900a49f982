// What the dialogs' folder views show of a folder. Its names are read through the
// folder's handle (below the machine root reached from the root's held handle), and
// each one is looked at without following it: a folder or a regular file shows as
// itself, a link only when the running account owns it (by the rule of
// files::OpenFolderBelow) and as what it leads to; another account's link, a broken
// link, a pipe, a socket or a device shows as absent.
#pragma once

#include <QList>
#include <QString>

namespace tarn::setup::dialogs {

struct FolderEntry {
    QString name;
    bool isFolder = false;
};

enum class ListedEntries { Folders, Files, FoldersAndFiles };

// The entries of the native folder, opened as paths::OpenFolderAt() opens it (empty when
// it cannot be): folders first, each part sorted by name without regard to case.
QList<FolderEntry> FolderEntries(const QString& nativeFolder, ListedEntries listed);

} // namespace tarn::setup::dialogs
