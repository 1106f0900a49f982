// The file a download writes into: "<target>.part" beside the target, renamed over the
// target only once the download is complete. A download that ends short or a server's
// error page therefore never becomes the target, and what did arrive stays for a later
// resume. Beside it lies what the server said identifies the file's version (its
// validator), so a resume continues only the same version.
#pragma once

#include <QString>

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
    // any old partial file is removed and a new one created. Links are never followed.
    bool open(bool keepExisting);
    // Bytes the partial file holds now.
    qint64 size() const;
    // Cuts the file at offset and writes from there on.
    bool startAt(qint64 offset);
    bool write(const char* data, size_t length);
    // Flushes the file and puts it in place of the target.
    bool commit();
    // Closes the file and keeps it for a later resume.
    void close();
    // Closes and removes the partial file.
    void discard();

    // The server's validator of the version the partial file holds (an ETag or a
    // Last-Modified date); empty when none was kept.
    QByteArray validator() const;
    // Keeps the validator of the version now being written; an empty one is removed.
    void setValidator(const QByteArray& validator);

    QString error() const { return m_error; }

private:
    bool fail(const QString& what);

    QString m_targetPath;
    QString m_partialPath;
    int m_fd = -1;
    qint64 m_position = 0;      // where the next write goes
    qint64 m_writtenBack = 0;   // bytes before this were handed to the disk early
    QString m_error;
};

} // namespace tarn::setup
