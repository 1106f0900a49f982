// What an installation changed, so that a cancelled, failed or killed run can be
// undone. Every change is written to the journal before it is made, in a private
// folder in the machine root (on the same file system as the installed files, so that
// keeping a file aside is a link or a rename): a run that dies leaves its journal, and
// the next run rolls it back (or, when the dead run had committed, only removes it).
// Paths in the journal are Windows paths, so a moved machine root keeps its journals.
// Every file and folder is reached from the machine root's handle one name at a time
// (files::ReachBelow's rule: a link of another account is never followed, nor replaced
// or removed), or lies in one of the desktop's export folders. A file placed carries
// the mode an installed file gets under the umask (a program's execute bits with it),
// a copy its source's mode, an edited file its owner, group and mode, all given to the
// new file's handle before it takes the name.
#pragma once

#include "platform/installer/journal_identity.h"
#include "platform/installer/journal_replay.h"
#include "platform/registry/registry.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>

namespace tarn::paths {
class RunFolders;
}

namespace tarn::installer {

// A file being copied beside its target on a thread of its own while the run goes
// on; InstallJournal::placeCopy() waits for it and puts it in place. Dropped
// unplaced, it stops the copy and waits for the thread (the roll-back removes the
// file).
class PendingCopy {
public:
    ~PendingCopy();
    PendingCopy(const PendingCopy&) = delete;
    PendingCopy& operator=(const PendingCopy&) = delete;

private:
    friend class InstallJournal;
    PendingCopy() = default;
    bool wait();

    QString target_;
    QByteArray tempName_; // beside the target, in folder_
    FileHandle folder_, in_, out_;
    std::atomic<bool> stop_{false};
    bool copied_ = false;
    int errno_ = 0;
    std::thread thread_;
};

// What a placed file replaces: a file of the package (or nothing), or an existing file
// that is edited (an INI file), which keeps its owner, group and mode.
enum class Placing { Install, Edit };

class InstallJournal {
public:
    explicit InstallJournal(registry::Registry& reg);
    ~InstallJournal(); // rolls back unless committed

    bool isReady() const;
    QString error() const { return error_; }
    // What the recovery of dead runs' journals left, and why: lines for the trace log.
    QStringList recoveryNotes() const { return recoveryNotes_; }
    // The run's private folder (native), named through this process's handle of it, so
    // that a path below it reaches this folder whatever the root's owner renames: the
    // package's files are unpacked there.
    QString folder() const { return handlePath_; }

    // Creates the folder and its missing parents (native path).
    bool makeFolder(const QString& folder);
    // Makes the folder below folder() that the package's files are unpacked into;
    // its native path, or empty with error().
    QString makeUnpackFolder();
    // Moves the file unpacked under `name` to `target`, with an installed file's mode
    // under `umask` (a program's execute bits with it). A target that is not there
    // takes the file's name straight from the unpack folder, journalled first as this
    // very file (never over a name taken meanwhile); one that is stays in place until
    // the new file is renamed over it (it is kept for the roll-back).
    bool placeUnpacked(const QString& name, const QString& target, mode_t umask);
    // A file of the package unpacked into memory, with an installed file's mode: where
    // nothing stands at the target it is written whole in the unpack folder, journalled
    // as that file, and then given the target's name (never over a name taken
    // meanwhile); else as placeBytes().
    bool placeUnpackedBytes(const QByteArray& bytes, const QString& target);
    // Puts a copy of `source`'s bytes at `target` whole: written beside the target and
    // renamed over it, so the old file stays in place until the new one takes its name
    // (it is kept for the roll-back). The copy keeps its source's mode.
    bool placeFile(const QString& source, const QString& target);
    // As placeFile() for a file of another folder, in two steps so that the copy runs
    // beside the rest of the run: the copy starts at once (nullptr and error() when
    // it cannot), placeCopy() waits for its end and renames it over the target.
    std::unique_ptr<PendingCopy> startCopy(const QString& source, const QString& target);
    bool placeCopy(PendingCopy& copy);
    // Puts the bytes at `target` whole, as placeFile() does, with an installed file's
    // mode under the process's umask, or under `umask` when a caller that places many
    // read it once.
    bool placeBytes(const QByteArray& bytes, const QString& target, Placing placing = Placing::Install,
                    std::optional<mode_t> umask = std::nullopt);
    // Moves the file aside; true when it is gone (also when it was not there).
    bool removeFile(const QString& target);
    // Removes the folder when it is empty (no roll-back needed: it is made again).
    void removeEmptyFolder(const QString& folder);

    // Creates the key and its missing parents; a roll-back removes those it made once
    // they are empty again.
    bool createKey(registry::Root root, const QString& key);
    bool setValue(registry::Root root, const QString& key, const QString& name, const registry::Value& value);
    bool deleteValue(registry::Root root, const QString& key, const QString& name);

    // The desktop's export folders (native) in which the run put, replaced or took away
    // a file, whose databases are to be built again before the run is kept. Files the
    // caller names in `inNoDatabase` (Windows paths, as journalled: entries that declare
    // no file types, which the applications folder's cache alone lists) leave their
    // folder out where they stand in place of nothing or of a file that cache does not
    // list, and so do files taken away that it does not list.
    QStringList exportFolders(const QSet<QString>& inNoDatabase = {}) const;

    // Keeps the run. The files it kept for the roll-back are deleted then; `deleting`
    // (when given) is told after each of the journal folder's entries, with how many
    // are gone and how many there were. Returns empty, or why the journal folder stays
    // (the next run's recovery removes it), for the trace log.
    QString commit(const std::function<void(qint64 done, qint64 all)>& deleting = {});
    // Undoes the run; returns what it left and why (a file another process put where
    // the run had made one, what of the desktop's databases it could not bring up to
    // date again), for the trace log.
    QStringList rollback();

    // Rolls back (or finishes) the journals of runs that died, and removes their
    // folders. Each run does this before its own changes. Returns what it left and why
    // (see RecoverJournals()).
    static QStringList RecoverDeadRuns(registry::Registry& reg);

private:
    struct Access; // the owner and mode a placed file takes
    bool note(const QStringList& fields);
    FileHandle openFolder(const QString& folder, bool make, bool* missing = nullptr);
    FileHandle openExportFolder(const QString& folder, bool make, bool* missing);
    FileHandle openRunFolder(paths::RunFolders& run, const QString& clean, const QString& below, bool make,
                             bool* missing);
    int folderToPlaceIn(const QString& folder, FileHandle& opened);
    void forgetRecentFolder();
    FileHandle openSource(const QString& source);
    // Moves (or, with `replacement`, links) the entry `name` that the caller found as
    // `seen` into the journal folder.
    QString keepAside(int folderFd, const QByteArray& name, const struct stat& seen, const QString& target,
                      const std::optional<FileIdentity>& replacement);
    FileHandle createBeside(int folderFd, const QString& target, QByteArray* tempName);
    bool putInPlace(int folderFd, const QByteArray& tempName, int tempFd, const QString& target, const Access& access);
    int nameMadeFile(int fd, const QByteArray& own, int folderFd, const QByteArray& name, const QString& target);
    bool noteMissingKeys(registry::Root root, const QString& key);
    QString windowsPathOf(const QString& native);
    // Empty, or why the folder stays.
    QString removeFolder(const std::function<void(qint64, qint64)>& deleting = {});

    registry::Registry& reg_;
    QString folder_;
    QString handlePath_;    // the folder through this process's handle
    QByteArray folderName_; // its name in the machine root
    FileHandle rootFd_, folderFd_;
    FileHandle unpackFd_; // the folder the package's files are unpacked into
    FileHandle lock_; // held while the run lives
    // The folder below the root that openFolder() reached last, and its native path.
    FileHandle recentFolder_;
    QString recentPath_;
    // The same for the desktop's export folder reached last: a run places a shortcut's
    // entry in the root and its copy there in turn.
    FileHandle recentExportFolder_;
    QString recentExportPath_;
    // The native folder whose Windows path windowsPathOf() found last, and that path.
    QString windowsOfNative_, windowsOf_;
    std::unique_ptr<QFile> log_;
    // The journal's lines as written, read back as the recovery reads a dead run's: a
    // run of many files keeps each file's line once, in the journal's compact form, in
    // pieces of whole lines that grow to about a megabyte each (one text would be
    // copied over as it grows, and hold up to as much again unused).
    QByteArrayList written_;
    int asideCount_ = 0;
    int writtenCount_ = 0; // files written into the unpack folder from memory
    bool done_ = false;
    QString error_;
    QStringList recoveryNotes_;
};

} // namespace tarn::installer
