// The support folder of one setup run: made fresh inside a temporary folder that only
// the user can change (or a sticky one such as /tmp, where nobody can move another's
// entries), and worked on through open directory handles that never follow a link. A
// path that someone swaps for a link between two steps can then redirect nothing: the
// files go into, and the final clean-up empties, the folder that was made.
#pragma once

#include <QString>

namespace tarn::setup {

// Whether a folder may hold support folders: owned by the user and not writable by
// others, or sticky. Looks at the folder itself, never through a link.
bool IsPrivateTemporaryFolder(const QString& nativeFolder);

// The folder support folders go in when the temporary folder is not private: a folder
// of the user's own under the runtime folder ($XDG_RUNTIME_DIR), or else under the data
// folder ($XDG_DATA_HOME, ~/.local/share). Made when missing. Empty when there is none.
QString PrivateFallbackFolder();

// Removes this user's support folders in baseFolder whose run has ended (killed, or
// ended without its clean-up): only folders with the name a run gives them, owned by
// the user, that no live run holds its lock on. The number removed.
int RemoveEndedRunFolders(const QString& baseFolder);

class SupportFolder;

// Called before the folder is made: from now on SIGTERM, SIGINT and SIGHUP end the
// process only after emptying and removing the folder that folder.create() makes, if
// any, so no signal between its making and the end of the run can leave it behind.
// The first folder of the process is the one removed; later calls change nothing else.
void RemoveOnTerminatingSignals(SupportFolder& folder);

class SupportFolder {
public:
    SupportFolder() = default;
    ~SupportFolder();
    SupportFolder(const SupportFolder&) = delete;
    SupportFolder& operator=(const SupportFolder&) = delete;

    // Makes a fresh folder (mode 0700, a random name beginning with "vaq") in base, which
    // must be private (see above), and holds its lock while the object lives, which
    // tells other runs the folder is in use. False with the reason in *error.
    bool create(const QString& baseFolder, QString* error);
    bool isOpen() const { return handle_ >= 0; }

    // The folder's path with a trailing slash, as made. Others read it to find the
    // folder; the setup program's own steps use handlePath().
    QString path() const { return path_; }
    // A path that reaches the folder through its open handle (with a trailing slash),
    // whatever has become of path() since.
    QString handlePath() const;

    // Copies a file into the folder under `name`, replacing a file of that name; the new
    // file is readable and writable by the user alone.
    bool copyIn(const QString& sourceFile, const QString& name, QString* error);

    // Removes everything in the folder, then the folder itself if its name still
    // leads to it. Links inside are removed, never followed.
    void removeAll();

private:
    friend void RemoveOnTerminatingSignals(SupportFolder& folder);

    int baseHandle_ = -1;
    int handle_ = -1;
    unsigned long long device_ = 0;
    unsigned long long inode_ = 0;
    QString name_;
    QString path_;
    bool removeOnSignal_ = false;
};

} // namespace tarn::setup
