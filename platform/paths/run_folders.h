// The folders one run works in below the machine root, held for the run: a run that
// places, checks, records and removes thousands of files in a few hundred folders
// opens each folder once, from its parent's held handle by the rule of the root's
// routine (files::OpenFolderBelow: another account's link is never followed), and
// reaches each file from its own folder's handle, instead of walking from the root for
// every file it touches. Each folder's names are listed once for the case-blind
// look-ups (FolderNames) and kept current as the run adds and removes names.
//
// A held folder is the one that was checked when it was opened: another account that
// renames or replaces a name above it later cannot lead the run elsewhere, as it could
// not between a walk and the use of its end. A folder the run itself removes or
// renames is let go (removed()), and one removed behind the run's back is opened anew
// at its name when next asked for.
//
// While a RunFolders lives, the paths routines of its thread (ReachInMachineRoot,
// OpenFolderInMachineRoot and all that use them, and the conversion of Windows paths)
// go through it; other threads walk from the root as before.
#pragma once

#include "platform/files/below_folder.h"
#include "platform/paths/folder_names.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <unordered_map>

namespace tarn::paths {

class RunFolders {
public:
    RunFolders();
    ~RunFolders();
    RunFolders(const RunFolders&) = delete;
    RunFolders& operator=(const RunFolders&) = delete;

    // The run of this thread, while the machine root in use is the one it started in;
    // nullptr when there is none.
    static RunFolders* Current();

    // The held handle of the folder `below` (relative to the machine root, "a/b"; empty
    // for the root itself), opened from its parent's held handle when first asked for;
    // with MissingFolders::Make the missing folders on the way are made, and `made`
    // receives each, as a path like `below`, outermost first. -1, with `why` as
    // files::OpenFolderBelow() gives it for the whole path, when it cannot be opened.
    // The handle stays the run's: a caller that keeps it copies it.
    int folder(const QString& below, files::MissingFolders missing, QString* why, QStringList* made = nullptr);

    // The same without looking whether a folder held already still stands: for a walk
    // through many held folders that looks at the last one alone (stands()), since a
    // folder removed takes those below it along.
    int heldFolder(const QString& below);
    const FolderNames* heldNames(const QString& below);
    // The names of the folder `below` when the run holds them listed already; nullptr
    // otherwise. Nothing is opened to answer.
    const FolderNames* listedNames(const QString& below) const;
    // Whether the folder `below` still stands, when the run holds it.
    bool stands(const QString& below);
    // Whether the run holds the folder `below` now; nothing is opened to answer.
    bool holds(const QString& below) const { return held_.find(below) != held_.end(); }

    // The names the folder `below` holds, listed once and kept current by added() and
    // removed(); nullptr when the folder cannot be opened.
    const FolderNames* names(const QString& below);

    // The run made the folder `below` in its parent, which it holds, and `made` is the
    // handle it made it with (files::MakeHeldFolderAt()): held from now on, its names
    // known without listing them (none yet), and its parent's list gains its name.
    // The handle stays the run's, as folder() gives it.
    int holdMade(const QString& below, files::FileHandle made);

    // The run made the entry `below` ("a/b/name"), or removed it, or renamed it away:
    // its folder's list gains or loses the name; a folder removed is let go, and one
    // renamed with all the folders below it.
    void added(const QString& below);
    void removed(const QString& below);
    void movedAway(const QString& below);
    // The folder `below` was emptied, wholly or in part: its list is read again and
    // the folders below it are let go.
    void emptied(const QString& below);

    // The root the run works in.
    const QString& rootPath() const { return rootPath_; }

    // A folder's Windows path converted by the run, kept for the paths of its other
    // files: the native path, and that below the root, of a folder whose every part
    // was found and opened. Forgotten when the run removes or renames a name, or adds
    // a name beside another that differs from it only in case, since either may change
    // what a part finds.
    struct ConvertedFolder {
        QString native;
        QString below;
    };
    const ConvertedFolder* converted(const QString& key) const;
    void rememberConverted(const QString& key, ConvertedFolder folder);
    void forgetConverted(); // also when a held folder was found removed behind the run's back

private:
    struct Held {
        files::FileHandle folder;
        std::optional<FolderNames> names;
        quint64 used = 0;
    };
    Held* hold(const QString& below, files::MissingFolders missing, QString* why, QStringList* made);
    void makeRoom();

    QString rootPath_;
    files::FileHandle root_;
    std::unordered_map<QString, Held> held_; // by the path below the root
    std::unordered_map<QString, ConvertedFolder> converted_;
    quint64 clock_ = 0;
    qsizetype limit_ = 0; // folders held at most, within the process's descriptors
    RunFolders* outer_ = nullptr;
};

// Whether the run of this thread works in the machine root at `root`, which it holds.
bool RunHoldsMachineRoot(const QString& root);

// Tells the run of this thread, if there is one, that the entry at the native path was
// made, or removed, by a routine of the caller's own (renameat(), unlinkat() on a
// folder handle): the names it listed stay current. Nothing for a path outside the root.
void TellRunMade(const QString& native);
void TellRunRemoved(const QString& native);

} // namespace tarn::paths
