// Listings of folders and files over Windows-style paths, in the order the setup
// program has always produced them: the entries of a folder in name order (case
// ignored), each sub-folder's own listing before the folder itself, files after the
// sub-folders. Symbolic links are never followed: a link is listed as a file and a
// link to a folder is not entered, so a listing stays inside its tree.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tarn::setup {

// Whether a name matches a Windows wildcard mask ("*", "?", "*.*"), case ignored.
bool MatchesFileMask(const QString& name, const QString& mask);

struct ListingOptions {
    bool recurse = false;
    bool includeFolders = false;
    // Asked after each sub-folder's listing and after each file; true stops the listing,
    // which returns what it has.
    std::function<bool()> stopRequested;
    // Told each folder as its listing begins and each file as it is found.
    std::function<void()> folderStarted;
    std::function<void(const QString& file)> fileFound;
};

// For the mask path's folder: each sub-folder's listing (when recursing) and then the
// sub-folder itself (when folders are included); then the files matching the mask.
// Entries are full paths (folder + name). Empty when the folder cannot be listed.
QStringList FindFiles(const QString& maskPath, const ListingOptions& options);

// The sub-folders of a folder, without trailing backslash; when recursing, a
// folder's own sub-folders stand before it.
QStringList ListSubFolders(const QString& folder, bool recurse);

// Deletes the files of a folder, and with recurse empties and removes its
// sub-folders; the folder itself stays. Failures are ignored. Does nothing for a
// folder that IsRemovableTree refuses; links are removed, never followed.
void EmptyFolder(const QString& folder, bool recurse);

} // namespace tarn::setup
