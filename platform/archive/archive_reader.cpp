#include "platform/archive/archive_reader.h"

#include "platform/archive/archive_bytes.h"
#include "platform/archive/archive_library.h"
#include "platform/archive/file_time.h"
#include "platform/archive/seven_zip_header.h"
#include "platform/archive/zip_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tarn::archive {

namespace {

const char* passwordCallbackTrampoline(struct archive*, void* source)
{
    return static_cast<PasswordSource*>(source)->askOnce();
}

uint32_t attributesOf(unsigned type, unsigned permissions)
{
    uint32_t attributes = 0;
    if (type == AE_IFDIR)
        attributes |= VAQ_ATTRIBUTE_DIRECTORY;
    else
        attributes |= VAQ_ATTRIBUTE_ARCHIVE;
    if (type == AE_IFLNK)
        attributes |= VAQ_ATTRIBUTE_LINK;
    if ((permissions & 0200) == 0)
        attributes |= VAQ_ATTRIBUTE_READONLY;
    return attributes;
}

std::string readerErrorText(struct archive* archive)
{
    const char* text = archive_error_string(archive);
    return text ? text : "";
}

bool isSystemError(int error)
{
    return error == ENOMEM || error == EIO || error == EACCES || error == EPERM || error == EMFILE
        || error == ENFILE;
}

} // namespace

PasswordSource::PasswordSource(std::string given, Ask ask)
    : given_(std::move(given))
    , ask_(std::move(ask))
{
}

const char* PasswordSource::askOnce()
{
    if (asked_ || !ask_)
        return nullptr;
    asked_ = true;
    std::optional<std::string> answer = ask_();
    if (!answer || answer->empty())
        return nullptr;
    answer_ = std::move(*answer);
    return answer_.c_str();
}

int archiveFileProblem(const std::string& path)
{
    if (path.empty())
        return VAQ_ERROR_NOT_FOUND;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? VAQ_ERROR_NOT_FOUND : VAQ_ERROR_GENERAL;
    return S_ISREG(status.st_mode) ? 0 : VAQ_ERROR_NOT_FOUND;
}

ArchiveReader::ArchiveReader(PasswordSource& password)
    : password_(password)
{
}

ArchiveFile::~ArchiveFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int ArchiveFile::open(const std::string& path)
{
    openCode_ = [&] {
        if (path.empty())
            return VAQ_ERROR_NOT_FOUND;
        // Not blocking, so a pipe at the name cannot hold the call; it is refused as no
        // archive.
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0)
            return errno == ENOENT || errno == ENOTDIR ? VAQ_ERROR_NOT_FOUND : VAQ_ERROR_GENERAL;
        struct stat status {};
        if (::fstat(fd_, &status) != 0)
            return VAQ_ERROR_GENERAL;
        if (!S_ISREG(status.st_mode))
            return VAQ_ERROR_NOT_FOUND;
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        size_ = static_cast<uint64_t>(status.st_size);
        // Checked before the reader makes room for what the header declares.
        sevenZip_ = IsSevenZipArchive(fd_);
        // A zip, at the start or behind a program, is held against its directory; one
        // that stands whole is read as the zip it is, whatever its entries hold (a 7z
        // archive stored in one looks like a self-extractor's to the reader).
        zipOnly_ = !sevenZip_ && HoldsZipArchive(fd_);
        if (!zipOnly_) {
            SevenZipHeaderCheck sevenZip = CheckSevenZipHeader(fd_);
            if (sevenZip.refusal) {
                refusal_ = std::move(*sevenZip.refusal);
                return VAQ_ERROR_CANNOT_OPEN;
            }
            unreadableChains_ = std::move(sevenZip.unreadableChains);
            if (sevenZip_)
                return 0;
        }
        if (std::optional<ZipProblem> zip = ZipDirectoryRefusal(fd_)) {
            refusal_ = std::move(zip->why);
            zipOnly_ = false;
            return zip->damagedData ? VAQ_ERROR_DAMAGED_DATA : VAQ_ERROR_CANNOT_OPEN;
        }
        return 0;
    }();
    return openCode_;
}

ArchiveReader::~ArchiveReader()
{
    if (archive_)
        archive_read_free(archive_);
}

// The reader's reads of the shared file, at this reader's own place.
la_ssize_t ArchiveReader::readBlock(struct archive* archive, void* data, const void** block)
{
    auto* reader = static_cast<ArchiveReader*>(data);
    for (;;) {
        const ssize_t got = ::pread(reader->file_->descriptor(), reader->block_.data(), reader->block_.size(),
            static_cast<off_t>(reader->position_));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            archive_set_error(archive, errno, "Read error");
            return -1;
        }
        reader->position_ += static_cast<uint64_t>(got);
        *block = reader->block_.data();
        return got;
    }
}

la_int64_t ArchiveReader::skipBytes(struct archive*, void* data, la_int64_t request)
{
    auto* reader = static_cast<ArchiveReader*>(data);
    if (request <= 0)
        return 0;
    reader->position_ += static_cast<uint64_t>(request);
    return request;
}

la_int64_t ArchiveReader::seekTo(struct archive* archive, void* data, la_int64_t offset, int whence)
{
    auto* reader = static_cast<ArchiveReader*>(data);
    const auto size = static_cast<la_int64_t>(reader->file_->size());
    const la_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<la_int64_t>(reader->position_) : size;
    if ((whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) || offset < -base) {
        archive_set_error(archive, EINVAL, "Seek error");
        return ARCHIVE_FATAL;
    }
    reader->position_ = static_cast<uint64_t>(base + offset);
    return base + offset;
}

int ArchiveReader::open(const ArchiveFile& file)
{
    if (file.openCode()) {
        refusal_ = file.refusal();
        return file.openCode();
    }
    file_ = &file;
    sevenZip_ = file.sevenZip();
    unreadableChains_ = file.unreadableChains();
    block_.resize(kArchiveReadBlockSize);
    archive_ = archive_read_new();
    if (!archive_)
        return VAQ_ERROR_GENERAL;
    if (!file.zipOnly())
        archive_read_support_format_7zip(archive_);
    archive_read_support_format_zip(archive_);
    if (!password_.given().empty())
        archive_read_add_passphrase(archive_, password_.given().c_str());
    if (!password_.answer().empty())
        archive_read_add_passphrase(archive_, password_.answer().c_str());
    archive_read_set_passphrase_callback(archive_, &password_, passwordCallbackTrampoline);
    archive_read_set_callback_data(archive_, this);
    archive_read_set_read_callback(archive_, readBlock);
    archive_read_set_skip_callback(archive_, skipBytes);
    archive_read_set_seek_callback(archive_, seekTo);
    if (archive_read_open1(archive_) != ARCHIVE_OK)
        return failureCode();
    return 0;
}

ArchiveReader::Next ArchiveReader::next()
{
    const int status = archive_read_next_header(archive_, &raw_);
    if (status == ARCHIVE_EOF)
        return Next::End;
    // A warning (a name in an odd character set, say) still gives a usable entry.
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
        return Next::Failed;

    info_ = EntryInfo {};
    // The reader hands out a 7z archive's files in the header's order.
    if (const auto chain = unreadableChains_.find(entryIndex_++); chain != unreadableChains_.end())
        info_.unreadableChain = chain->second;
    const char* name = archive_entry_pathname_utf8(raw_);
    if (!name)
        name = archive_entry_pathname(raw_);
    info_.name = name ? name : "";
    info_.type = archive_entry_filetype(raw_);
    info_.size = archive_entry_size_is_set(raw_) ? archive_entry_size(raw_) : 0;
    if (info_.size < 0)
        info_.size = 0;
    info_.encrypted = archive_entry_is_encrypted(raw_) != 0;
    info_.hardLink = archive_entry_hardlink(raw_) != nullptr;
    if (info_.type == AE_IFLNK) {
        const char* target = archive_entry_symlink_utf8(raw_);
        if (!target)
            target = archive_entry_symlink(raw_);
        info_.linkTarget = target ? target : "";
    }
    if (archive_entry_mtime_is_set(raw_))
        info_.fileTime = fileTimeFromUnix(archive_entry_mtime(raw_), archive_entry_mtime_nsec(raw_));
    info_.attributes = attributesOf(info_.type, archive_entry_perm(raw_));
    return Next::Entry;
}

int ArchiveReader::failureCode(bool dataStep) const
{
    if (isSystemError(archive_errno(archive_)))
        return VAQ_ERROR_GENERAL;
    if (coderUnsupported())
        return VAQ_ERROR_CANNOT_OPEN;
    // Encrypted data that cannot be read means a wrong password or an encryption
    // the reader does not know: either way the archive cannot be opened with it.
    if (dataStep && !info_.encrypted)
        return VAQ_ERROR_DAMAGED_DATA;
    return VAQ_ERROR_CANNOT_OPEN;
}

bool ArchiveReader::coderUnsupported() const
{
    // The reader has no error code of its own for this; its messages are the only
    // sign, and these are the ones it gives for a method or filter it lacks.
    const std::string text = archive_ ? readerErrorText(archive_) : std::string();
    for (const char* start :
        {"Unknown codec ID", "Unexpected codec ID", "Unsupported filter ", "Unsupported ZIP compression method"}) {
        if (text.rfind(start, 0) == 0)
            return true;
    }
    return false;
}

std::string ArchiveReader::dataFailureText() const
{
    const std::string text = archive_ ? readerErrorText(archive_) : std::string();
    if (coderUnsupported())
        return "a coder this library cannot decode (" + text + ")";
    if (text.find("CRC") != std::string::npos || text.find("checksum") != std::string::npos)
        return "a checksum error (" + text + ")";
    return text.empty() ? std::string("damaged data") : text;
}

std::string ArchiveReader::headerFailureText() const
{
    const std::string text = archive_ ? readerErrorText(archive_) : std::string();
    // Whether the reader took the file for one of its formats at all.
    const bool format = archive_ && archive_format(archive_) != 0;
    if (coderUnsupported())
        return "a coder this library cannot decode (" + text + ")";
    // Encryption is a matter of the password; a file of another format says no more
    // than the code. A 7z or zip archive whose headers do not read is damaged.
    if (!format || text.empty() || text.find("ncrypt") != std::string::npos
        || text.find("assphrase") != std::string::npos)
        return {};
    return (sevenZip_ ? "the archive's header is damaged (" : "the archive is damaged (") + text + ")";
}

bool probeEntryData(ArchiveReader& reader, size_t limit)
{
    std::vector<char> buffer(kArchiveReadBlockSize);
    size_t done = 0;
    while (done < limit) {
        const la_ssize_t got = archive_read_data(reader.handle(), buffer.data(), buffer.size());
        if (got < 0)
            return false;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return true;
}

} // namespace tarn::archive
