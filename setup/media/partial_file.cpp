#include "setup/media/partial_file.h"

#include "platform/files/below_folder.h"
#include "platform/paths/native_files.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::setup {

namespace {

// Written data is handed to the disk in steps of this size while the download runs, so
// the flush before the file takes the target's place finds little left to do.
constexpr qint64 kWriteBackStep = 8 << 20;

// A validator is one header value; anything longer is no validator of ours.
constexpr qint64 kValidatorLimit = 1024;

// Removing a name removes a link itself, never what it leads to.
void removeName(int folder, const QByteArray& name)
{
    if (folder >= 0)
        ::unlinkat(folder, name.constData(), 0);
}

// Why a file found at the name cannot be taken as this run's own: a link (which would
// lead the write elsewhere), anything but a regular file, or a file of another account
// (which that account could change under the run). Empty when it can.
QString unusableReason(int openError, const struct stat* status)
{
    if (!status)
        return openError == ELOOP ? QStringLiteral("it is a link") : QString::fromLocal8Bit(std::strerror(openError));
    if (!S_ISREG(status->st_mode))
        return QStringLiteral("it is not a regular file");
    if (status->st_uid != ::geteuid())
        return QStringLiteral("it belongs to another account");
    return {};
}

QString notUsedNote(const QString& path, const QString& reason)
{
    return QStringLiteral("\"") + path + QStringLiteral("\" was not used, ") + reason
        + QStringLiteral(": the download starts over");
}

} // namespace

PartialFile::PartialFile(QString targetPath)
    : m_targetPath(std::move(targetPath)), m_partialPath(partialPathFor(m_targetPath))
{
}

bool PartialFile::reachFolder()
{
    if (m_folder)
        return true;
    QString why;
    std::optional<files::PlaceBelow> place = paths::PlaceOf(m_targetPath, files::MissingFolders::Refuse, &why);
    if (!place) {
        m_error = QStringLiteral("Cannot reach the folder of \"") + m_targetPath + QStringLiteral("\": ") + why;
        return false;
    }
    m_folder = std::move(place->folder);
    m_name = place->name;
    return true;
}

QByteArray PartialFile::partialName() const
{
    return m_name + ".part";
}

QByteArray PartialFile::validatorName() const
{
    return m_name + ".part.version";
}

PartialFile::~PartialFile()
{
    close();
}

QString PartialFile::partialPathFor(const QString& targetPath)
{
    return targetPath + QStringLiteral(".part");
}

QString PartialFile::validatorPathFor(const QString& targetPath)
{
    return targetPath + QStringLiteral(".part.version");
}

int PartialFile::openOwnFile(const QByteArray& name, const QString& path, int flags)
{
    const int fd = ::openat(m_folder.get(), name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return -1;
    struct stat status {};
    const bool known = fd >= 0 && ::fstat(fd, &status) == 0;
    const int openError = errno;
    const QString reason = unusableReason(openError, known ? &status : nullptr);
    if (reason.isEmpty()) {
        // Blocking again: the non-blocking open only kept a pipe from holding the run.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    if (fd >= 0)
        ::close(fd);
    removeName(m_folder.get(), name);
    m_notes << notUsedNote(path, reason);
    errno = ENOENT;
    return -1;
}

QByteArray PartialFile::validator()
{
    QByteArray value;
    if (!reachFolder())
        return value;
    const int fd = openOwnFile(validatorName(), validatorPathFor(m_targetPath), O_RDONLY);
    if (fd >= 0) {
        value.resize(kValidatorLimit + 1);
        const ssize_t got = ::read(fd, value.data(), value.size());
        ::close(fd);
        value.resize(got < 0 || got > kValidatorLimit ? 0 : got);
        value = value.trimmed();
    }
    // It goes into a request header: a line break or other control character would
    // add a header of its own.
    for (const char c : value)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return {};
    return value;
}

void PartialFile::setValidator(const QByteArray& validator)
{
    // Without a validator a later resume starts over, so a failed write costs a
    // download, never a file of two versions. The old name goes first, so a link there
    // is removed, never written through.
    if (!reachFolder())
        return;
    const QByteArray name = validatorName();
    removeName(m_folder.get(), name);
    if (validator.isEmpty())
        return;
    const int fd =
        ::openat(m_folder.get(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && ::write(fd, validator.constData(), validator.size()) == validator.size();
    if (fd >= 0)
        ::close(fd);
    if (!written)
        removeName(m_folder.get(), name);
}

bool PartialFile::fail(const QString& what)
{
    m_error = what + QStringLiteral(" \"") + m_partialPath + QStringLiteral("\": ")
        + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool PartialFile::open(bool keepExisting)
{
    close();
    if (!reachFolder())
        return false;
    const QByteArray name = partialName();
    if (keepExisting) {
        m_fd = openOwnFile(name, m_partialPath, O_RDWR);
        // Something planted at the validator's name is set aside, and with it the
        // partial file beside it: whoever planted the one may have changed the other.
        const qsizetype notesBefore = m_notes.size();
        const int version = openOwnFile(validatorName(), validatorPathFor(m_targetPath), O_RDONLY);
        if (version >= 0)
            ::close(version);
        if (m_fd >= 0 && m_notes.size() == notesBefore)
            return true;
        close();
    }
    // A new partial file; nothing of an earlier download is continued.
    if (::unlinkat(m_folder.get(), name.constData(), 0) != 0 && errno != ENOENT)
        return fail(QStringLiteral("Cannot remove"));
    removeName(m_folder.get(), validatorName());
    m_fd = ::openat(m_folder.get(), name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return fail(QStringLiteral("Cannot create"));
    return true;
}

qint64 PartialFile::size() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return 0;
    return st.st_size;
}

QByteArray PartialFile::bytesFrom(qint64 offset) const
{
    const qint64 end = size();
    if (offset < 0 || offset > end)
        return {};
    QByteArray bytes(end - offset, Qt::Uninitialized);
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t got = ::pread(m_fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return {};
        done += got;
    }
    return bytes;
}

void PartialFile::noteNotContinued(const QString& reason)
{
    m_notes << notUsedNote(m_partialPath, reason);
}

bool PartialFile::startAt(qint64 offset)
{
    if (::ftruncate(m_fd, offset) != 0)
        return fail(QStringLiteral("Cannot cut"));
    if (::lseek(m_fd, offset, SEEK_SET) < 0)
        return fail(QStringLiteral("Cannot seek in"));
    m_position = offset;
    m_writtenBack = offset;
    return true;
}

bool PartialFile::write(const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(m_fd, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(QStringLiteral("Cannot write"));
        }
        data += written;
        length -= static_cast<size_t>(written);
        m_position += written;
    }
    if (m_position - m_writtenBack >= kWriteBackStep) {
        // Starts the write-back without waiting for it; a failure shows at the flush.
        ::sync_file_range(m_fd, m_writtenBack, m_position - m_writtenBack, SYNC_FILE_RANGE_WRITE);
        m_writtenBack = m_position;
    }
    return true;
}

bool PartialFile::commit()
{
    if (::fsync(m_fd) != 0)
        return fail(QStringLiteral("Cannot flush"));
    struct stat status {};
    if (::fstat(m_fd, &status) != 0)
        return fail(QStringLiteral("Cannot examine"));
    m_identity = {static_cast<quint64>(status.st_dev), static_cast<quint64>(status.st_ino)};
    close();
    if (::renameat(m_folder.get(), partialName().constData(), m_folder.get(), m_name.constData()) != 0)
        return fail(QStringLiteral("Cannot rename"));
    removeName(m_folder.get(), validatorName());
    return true;
}

void PartialFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void PartialFile::discard()
{
    close();
    removeName(m_folder.get(), partialName());
    removeName(m_folder.get(), validatorName());
}

} // namespace tarn::setup
