// The file a download writes into: "<target>.part" beside the target, renamed over the
// target only once the download is complete. A download that ends short or a server's
// error page therefore never becomes the target, and what did arrive stays for a later
// resume. Beside it lies what the server said identifies the file's version (its
// validator), so a resume continues only the same version. All three are reached from
// the target's folder, held open from the first use on (below the machine root reached
// from the root's handle): none of them is looked up by path.
#pragma once

#include "platform/files/file_handle.h"
#include "setup/media/web_download.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tarn::setup {

class PartialFile {
public:
    explicit PartialFile(QString targetPath);
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    static QString partialPathFor(const QString& targetPath);
    static QString validatorPathFor(const QString& targetPath);
    QString path() const { return m_partialPath; }

    // keepExisting: continue a partial file from an earlier download (resume); otherwise
    // any old partial file is removed and a new one created. Links are never followed:
    // a link, anything but a regular file, or a file of another account at the partial
    // file's or the validator's name is removed, the download starts over, and notes()
    // says why.
    bool open(bool keepExisting);
    // Bytes the partial file holds now.
    qint64 size() const;
    // What it holds from offset to its end; empty when that cannot be read.
    QByteArray bytesFrom(qint64 offset) const;
    // Cuts the file at offset and writes from there on.
    bool startAt(qint64 offset);
    bool write(const char* data, size_t length);
    // Flushes the file and puts it in place of the target.
    bool commit();
    // The file written, as the system knows it; taken when commit() named it.
    FileIdentity identity() const { return m_identity; }
    // Closes the file and keeps it for a later resume.
    void close();
    // Closes and removes the partial file.
    void discard();

    // The server's validator of the version the partial file holds (an ETag or a
    // Last-Modified date); empty when none was kept.
    QByteArray validator();
    // Keeps the validator of the version now being written; an empty one is removed.
    void setValidator(const QByteArray& validator);

    // Notes that the partial file, though its own, is not continued, and why: the
    // download starts over.
    void noteNotContinued(const QString& reason);

    QString error() const { return m_error; }
    // What was found at the file's names and set aside, one line each, for the trace log.
    QStringList notes() const { return m_notes; }

private:
    bool fail(const QString& what);
    // Opens the target's folder once; false with error() set when it cannot be reached.
    bool reachFolder();
    QByteArray partialName() const;
    QByteArray validatorName() const;
    // The run's own regular file `name` of the folder (shown as `path`), opened without
    // following a link; -1 with errno ENOENT when there is none (anything else there is
    // removed and noted).
    int openOwnFile(const QByteArray& name, const QString& path, int flags);

    QString m_targetPath;
    QString m_partialPath;
    tarn::files::FileHandle m_folder;
    QByteArray m_name; // the target's name in m_folder
    int m_fd = -1;
    FileIdentity m_identity;
    qint64 m_position = 0;      // where the next write goes
    qint64 m_writtenBack = 0;   // bytes before this were handed to the disk early
    QString m_error;
    QStringList m_notes;
};

} // namespace tarn::setup
