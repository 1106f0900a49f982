// Keeps two runs from downloading the same media archive at once: both would write
// into the one partial file beside the target, and the second would find it renamed
// away under it. The run that downloads holds an exclusive lock on "<target>.part.lock"
// (flock); a second run finds it held and says that another run is downloading.
//
// What lies at the lock's name is used only when it is a regular file of the running
// account, reached without following a link; anything else there is removed (never what
// a link leads to) and noted. The lock file is removed by the run that held it. It is
// reached from the target's folder, held open (below the machine root reached from the
// root's handle), never by path.
#pragma once

#include "platform/files/file_handle.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tarn::setup {

class DownloadLock {
public:
    explicit DownloadLock(const QString& targetPath);
    ~DownloadLock();
    DownloadLock(const DownloadLock&) = delete;
    DownloadLock& operator=(const DownloadLock&) = delete;

    static QString lockPathFor(const QString& targetPath);

    enum class Outcome { Held, HeldByAnotherRun, Failed };
    // Takes the lock without waiting for it.
    Outcome acquire();
    // Why the lock is not held, for the trace log.
    QString error() const { return m_error; }
    // What was found at the lock's name and removed, one line each.
    QStringList notes() const { return m_notes; }

private:
    QString m_targetPath;
    QString m_lockPath;
    tarn::files::FileHandle m_folder;
    QByteArray m_lockName;
    int m_fd = -1;
    QString m_error;
    QStringList m_notes;
};

} // namespace tarn::setup
