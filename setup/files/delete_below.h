// "Delete Files Recursive" below a folder that is open already: the walk goes from the
// folder's handle one name at a time and never through a link, so a name changed into a
// link while it runs cannot lead it out of the tree.
#pragma once

#include <QString>

#include <functional>

namespace tarn::setup {

struct DeletionBelow {
    QString mask;          // the file names to delete ("*.*", "*.log")
    bool keepForeignLinks; // a link of another account is left (a folder that account may change)
    std::function<void(const QString& why)> left; // told each entry left on purpose, and why
};

// Deletes every file and link whose name matches the mask below `folderFd`, and every
// folder below it that is empty then, deepest first; the folder itself stays. Other
// failures are ignored. `shown` is the folder's path as reasons name it.
void DeleteMatchingBelow(int folderFd, const QString& shown, const DeletionBelow& deletion);

} // namespace tarn::setup
