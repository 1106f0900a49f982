#include "setup/media/partial_file.h"

#include "platform/files/whole_file.h"

#include <QFile>

#include <cerrno>
#include <cstring>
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

void removeFile(const QString& path)
{
    ::unlink(QFile::encodeName(path).constData());
}

} // namespace

PartialFile::PartialFile(QString targetPath)
    : m_targetPath(std::move(targetPath)), m_partialPath(partialPathFor(m_targetPath))
{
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

QByteArray PartialFile::validator() const
{
    const QByteArray value =
        tarn::files::ReadWholeFile(validatorPathFor(m_targetPath), kValidatorLimit).value_or(QByteArray()).trimmed();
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
    // download, never a file of two versions.
    if (validator.isEmpty() || !tarn::files::WriteWholeFile(validatorPathFor(m_targetPath), validator))
        removeFile(validatorPathFor(m_targetPath));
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
    const QByteArray name = QFile::encodeName(m_partialPath);
    if (keepExisting) {
        m_fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (m_fd >= 0) {
            struct stat st {};
            if (::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode))
                return true;
            close();
            errno = EINVAL;
            return fail(QStringLiteral("Not a regular file"));
        }
        if (errno != ENOENT)
            return fail(QStringLiteral("Cannot open"));
    } else if (::unlink(name.constData()) != 0 && errno != ENOENT) {
        return fail(QStringLiteral("Cannot remove"));
    } else {
        removeFile(validatorPathFor(m_targetPath));
    }
    m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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
    close();
    if (::rename(QFile::encodeName(m_partialPath).constData(), QFile::encodeName(m_targetPath).constData()) != 0)
        return fail(QStringLiteral("Cannot rename"));
    removeFile(validatorPathFor(m_targetPath));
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
    ::unlink(QFile::encodeName(m_partialPath).constData());
    removeFile(validatorPathFor(m_targetPath));
}

} // namespace tarn::setup
