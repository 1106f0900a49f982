// A file a product's engine cache keeps (its package, the setup program), copied while
// the installer runs. The copy goes under a temporary name into the folder that holds
// the engine caches (the file system of the cache it is meant for) and is synced on a
// thread of its own, so the run does not wait for the disk afterwards. Only a
// successful run renames it into the cache: nothing half-made ever carries the cached
// file's name, and a removal or repair that starts from it after a crash finds the old
// file or the new one whole.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <sys/types.h>

namespace tarn::setup {

class PendingCachePackage {
public:
    using Note = std::function<void(const QString&)>;

    // Starts copying `sourceNative` into `stagingFolderNative` (made when missing). First
    // removes the copies that ended runs of this account left there; copies it must
    // leave alone (another account's, or no plain file) are noted. Null, with the reason
    // noted, when the copy cannot start. ownerOnly: the copy is readable by its owner
    // alone, else it takes the rights of the source.
    static std::unique_ptr<PendingCachePackage> Start(const QString& sourceNative, const QString& stagingFolderNative,
                                                      bool ownerOnly, const Note& note);
    // A copy that was not placed is stopped and removed.
    ~PendingCachePackage();
    PendingCachePackage(const PendingCachePackage&) = delete;
    PendingCachePackage& operator=(const PendingCachePackage&) = delete;

    // Waits for the copy, then gives it the name `name` in `folderNative` (a folder on
    // the staging folder's file system), replacing the file there, and syncs the folder
    // so that the new name outlives a crash. False with the reason when the copy failed
    // or cannot take the name; it is then removed.
    bool Place(const QString& folderNative, const QString& name, QString* error);

private:
    PendingCachePackage() = default;
    void waitForCopy();

    int staging_ = -1;
    int file_ = -1;
    QByteArray name_;
    mode_t mode_ = 0600;
    std::thread copier_;
    std::atomic<bool> stop_{false};
    bool copied_ = false; // written by the copier, read after it has been joined
    int copyError_ = 0;
    bool placed_ = false;
};

} // namespace tarn::setup
