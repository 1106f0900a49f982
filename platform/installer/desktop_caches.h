// The desktop does not read the exported files alone: it reads its file types from the
// database update-mime-database builds out of the packages of a mime folder, and finds
// the programs for a type through the cache update-desktop-database keeps in an
// applications folder. After a run (or its roll-back) changed files of such folders,
// their databases are built again.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarn::installer {

// Builds again the databases of the export folders given (native paths: applications
// folders and shared-mime-info package folders "<data>/mime/packages"; others are
// passed over). A type database whose packages folder is gone (a roll-back took it
// away) is built again from no packages. Returns why a type database could not be
// built, one line each; empty when all were. An applications folder's cache only
// speeds the desktop up (the desktop reads its entries anyway): without
// update-desktop-database it is left as it is, and why it could not be built goes to
// notes, for the trace log. The tools die with this process.
QStringList RefreshDesktopCaches(const QStringList& exportFolders, QStringList& notes);

// Whether the export folder (a clean native path) is an applications folder, whose
// cache lists the entries that declare file types.
bool IsApplicationsFolder(const QString& folder);

// The entries (file names in the folder) that the cache of an applications folder
// (native path) lists for a file type, as update-desktop-database wrote it: none when
// there is no cache. nullopt when the cache cannot be read or is not in that tool's
// form: then any entry may be listed. Read once per run, rather than building the cache
// again, which reads every entry of the folder.
std::optional<QSet<QString>> ApplicationsCacheEntries(const QString& applicationsFolder);

} // namespace tarn::installer
