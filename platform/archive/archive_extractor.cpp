#include "platform/archive/archive_extractor.h"

#include "platform/archive/archive_library.h"
#include "platform/archive/entry_paths.h"
#include "platform/archive/file_time.h"
#include "platform/archive/folder_thread.h"
#include "platform/archive/utf8_locale.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <unordered_set>

namespace tarn::archive {

namespace {

// libarchive creates nothing over what exists (we replace files by renaming)
// and refuses "..", absolute paths and writing through links.
constexpr int kDiskFlags = ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_NO_OVERWRITE
    | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT
    | ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS;

// Progress is reported when a file begins and after this much data of it.
constexpr int64_t kProgressStep = 1024 * 1024;

struct DiskWriterDeleter {
    void operator()(struct archive* writer) const { archive_write_free(writer); }
};
using DiskWriter = std::unique_ptr<struct archive, DiskWriterDeleter>;

bool isWantedType(unsigned type)
{
    return type == AE_IFREG || type == AE_IFDIR || type == AE_IFLNK;
}

std::string parentOf(const std::string& diskPath)
{
    const size_t slash = diskPath.rfind('/');
    return slash == std::string::npos ? std::string() : diskPath.substr(0, slash + 1);
}

// libarchive reports its own refusals (a link on the way, say) without a system
// error; a system error means the disk said no.
int diskFailureCode(struct archive* writer)
{
    return archive_errno(writer) > 0 ? VAQ_ERROR_CANNOT_WRITE : VAQ_ERROR_UNSAFE_ENTRY;
}

// The disk writer's own words for its last failure.
std::string diskFailureText(struct archive* writer)
{
    const char* text = archive_error_string(writer);
    return text ? text : std::strerror(archive_errno(writer) > 0 ? archive_errno(writer) : EIO);
}

// Why an entry may not be written at all.
std::string refusalOf(const EntryInfo& info)
{
    if (info.hardLink)
        return "\"" + info.name + "\" is a hard link";
    if (!isWantedType(info.type))
        return "\"" + info.name + "\" is a device, pipe or socket";
    return "\"" + info.name + "\" would land outside the target folder";
}

// The bytes the current user may still write in the folder, or nothing when the
// system cannot tell.
std::optional<int64_t> freeSpaceIn(const std::string& folder)
{
    struct statvfs fs {};
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &fs) != 0)
        return std::nullopt;
    const unsigned long long bytes = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
    return static_cast<int64_t>(std::min<unsigned long long>(bytes, INT64_MAX));
}

class Extraction {
public:
    Extraction(const ExtractRequest& request, std::string archivePath)
        : request_(request)
        , archivePath_(std::move(archivePath))
    {
        if (request.wantedNames)
            wanted_.insert(request.wantedNames->begin(), request.wantedNames->end());
    }

    int run()
    {
        const Utf8LocaleScope utf8;
        if (const int code = plan())
            return code;
        return extract();
    }

private:
    int fail(int code, const std::string& why) const
    {
        if (request_.failureReason)
            *request_.failureReason = why;
        return code;
    }

    bool isWanted(const std::string& name) const
    {
        return !request_.wantedNames || wanted_.count(name) > 0;
    }

    // The entry's place below the target folder, or empty when it may not be
    // written at all.
    std::string placeOf(const EntryInfo& info) const
    {
        if (!isWantedType(info.type) || info.hardLink)
            return {};
        return entryDiskPath(info.name, request_.withoutPaths);
    }

    PathKind kindOf(const std::string& path) const
    {
        if (archiveLinks_.count(path))
            return PathKind::ArchiveLink;
        struct stat status {};
        if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
            return PathKind::ForeignLink;
        return PathKind::Plain;
    }

    bool linkIsSafe(const std::string& place, const std::string& target) const
    {
        return linkStaysInside(place, target, [this](const std::string& path) { return kindOf(path); });
    }

    // The first pass: reads only the headers.
    int plan()
    {
        ArchiveReader reader(*request_.password);
        if (const int code = reader.open(archivePath_))
            return code;
        std::set<std::string> found;
        std::vector<std::pair<std::string, std::string>> links;
        std::set<std::string> places;
        for (;;) {
            const ArchiveReader::Next step = reader.next();
            if (step == ArchiveReader::Next::End)
                break;
            if (step == ArchiveReader::Next::Failed)
                return reader.failureCode();
            const EntryInfo& info = reader.entry();
            if (!isWanted(info.name))
                continue;
            found.insert(info.name);
            ++entryCount_;
            const std::string place = placeOf(info);
            if (place.empty())
                return fail(VAQ_ERROR_UNSAFE_ENTRY, refusalOf(info));
            places.insert(place);
            if (info.type == AE_IFLNK) {
                archiveLinks_.insert(place);
                links.emplace_back(place, info.linkTarget);
            }
            if (info.type == AE_IFREG)
                bytesTotal_ += info.size;
        }
        if (found.size() < wanted_.size())
            return VAQ_ERROR_NAME_NOT_IN_ARCHIVE;
        for (const auto& [place, target] : links) {
            if (!linkIsSafe(place, target))
                return fail(VAQ_ERROR_UNSAFE_ENTRY, "the link \"" + place + "\" points outside the target folder");
        }
        for (const std::string& place : places) {
            if (passesThroughLink(place))
                return fail(VAQ_ERROR_UNSAFE_ENTRY, "\"" + place + "\" would be written through a link");
        }
        return 0;
    }

    // Whether one of the folders on the way to place is a link. libarchive would
    // refuse to write through it too, but only once the entries before it are
    // written; refusing here writes nothing.
    bool passesThroughLink(const std::string& place)
    {
        for (size_t slash = place.find('/'); slash != std::string::npos; slash = place.find('/', slash + 1)) {
            const std::string folder = place.substr(0, slash);
            auto known = folderKinds_.find(folder);
            if (known == folderKinds_.end())
                known = folderKinds_.emplace(folder, kindOf(folder)).first;
            if (known->second != PathKind::Plain)
                return true;
        }
        return false;
    }

    // The second pass: writes the wanted entries.
    int extract()
    {
        ArchiveReader reader(*request_.password);
        if (const int code = reader.open(archivePath_))
            return code;
        DiskWriter writer(archive_write_disk_new());
        if (!writer || archive_write_disk_set_options(writer.get(), kDiskFlags) != ARCHIVE_OK)
            return VAQ_ERROR_GENERAL;
        int32_t index = -1;
        for (;;) {
            const ArchiveReader::Next step = reader.next();
            if (step == ArchiveReader::Next::End)
                break;
            if (step == ArchiveReader::Next::Failed)
                return reader.failureCode();
            const EntryInfo& info = reader.entry();
            if (!isWanted(info.name))
                continue;
            ++index;
            // The archive may have changed since the first pass; check again.
            const std::string place = placeOf(info);
            if (place.empty())
                return fail(VAQ_ERROR_UNSAFE_ENTRY, refusalOf(info));
            if (info.type == AE_IFLNK && !linkIsSafe(place, info.linkTarget))
                return fail(VAQ_ERROR_UNSAFE_ENTRY, "the link \"" + place + "\" points outside the target folder");
            int code = 0;
            if (info.type == AE_IFDIR) {
                if (!request_.withoutPaths)
                    code = writeFolder(reader, writer.get(), place);
            } else {
                code = writeFile(reader, writer.get(), place, index);
            }
            if (code)
                return code;
        }
        if (archive_write_close(writer.get()) < ARCHIVE_WARN)
            return fail(VAQ_ERROR_CANNOT_WRITE, diskFailureText(writer.get()));
        return 0;
    }

    int writeFolder(ArchiveReader& reader, struct archive* writer, const std::string& place)
    {
        struct stat status {};
        if (::lstat(place.c_str(), &status) == 0 && !S_ISDIR(status.st_mode))
            return fail(VAQ_ERROR_CANNOT_WRITE, "\"" + place + "\" exists and is not a folder");
        archive_entry_copy_pathname(reader.rawEntry(), place.c_str());
        if (archive_write_header(writer, reader.rawEntry()) < ARCHIVE_WARN)
            return fail(diskFailureCode(writer), "\"" + place + "\": " + diskFailureText(writer));
        if (archive_write_finish_entry(writer) < ARCHIVE_WARN)
            return fail(VAQ_ERROR_CANNOT_WRITE, "\"" + place + "\": " + diskFailureText(writer));
        return 0;
    }

    // Asks whether an existing file may go; 0 to replace it, 1 to keep it, or an
    // error code.
    int decideOverwrite(const EntryInfo& info, const struct stat& existing, int32_t index)
    {
        if (S_ISDIR(existing.st_mode))
            return fail(VAQ_ERROR_CANNOT_WRITE, "\"" + info.name + "\" would replace a folder");
        if (!request_.overwrite)
            return 0;
        OverwriteQuestion question;
        question.existingSize = static_cast<uint64_t>(existing.st_size);
        question.existingTime = fileTimeFromUnix(existing.st_mtim.tv_sec, existing.st_mtim.tv_nsec);
        question.entrySize = static_cast<uint64_t>(info.size);
        question.entryTime = info.fileTime;
        question.entryIndex = index;
        switch (request_.overwrite(question)) {
        case VAQ_OVERWRITE_REPLACE:
            return 0;
        case VAQ_OVERWRITE_KEEP:
            return 1;
        default:
            return VAQ_ERROR_STOPPED;
        }
    }

    std::string temporaryPlaceBeside(const std::string& place)
    {
        const std::string folder = parentOf(place);
        for (;;) {
            char name[40];
            std::snprintf(name, sizeof name, ".vaq%016llx.tmp", static_cast<unsigned long long>(random_()));
            std::string candidate = folder + name;
            struct stat status {};
            if (::lstat(candidate.c_str(), &status) != 0)
                return candidate;
        }
    }

    bool reportProgress(const EntryInfo& info)
    {
        lastReported_ = bytesDone_;
        return !request_.progress || request_.progress(info.name, bytesDone_, bytesTotal_);
    }

    int writeFile(ArchiveReader& reader, struct archive* writer, const std::string& place, int32_t index)
    {
        const EntryInfo info = reader.entry();
        struct stat existing {};
        if (::lstat(place.c_str(), &existing) == 0) {
            const int decision = decideOverwrite(info, existing, index);
            if (decision == 1) {
                bytesDone_ += info.type == AE_IFREG ? info.size : 0;
                return 0;
            }
            if (decision)
                return decision;
        }
        if (!reportProgress(info))
            return VAQ_ERROR_STOPPED;

        // An entry that cannot fit is refused before a byte of it is written, rather
        // than filling the disk up to the last byte (an archive can announce far more
        // than it holds).
        spaceLeft_ = info.type == AE_IFREG ? freeSpaceIn(parentOf(place)) : std::nullopt;
        if (spaceLeft_ && info.size > *spaceLeft_)
            return fail(VAQ_ERROR_CANNOT_WRITE, "\"" + info.name + "\": " + std::strerror(ENOSPC));

        const std::string temporary = temporaryPlaceBeside(place);
        archive_entry_copy_pathname(reader.rawEntry(), temporary.c_str());
        if (info.type == AE_IFLNK)
            archive_entry_copy_symlink(reader.rawEntry(), info.linkTarget.c_str());
        if (archive_write_header(writer, reader.rawEntry()) < ARCHIVE_WARN) {
            const int code = fail(diskFailureCode(writer), "\"" + info.name + "\": " + diskFailureText(writer));
            ::unlink(temporary.c_str());
            return code;
        }
        int code = info.type == AE_IFREG ? copyData(reader, writer, info) : 0;
        if (archive_write_finish_entry(writer) < ARCHIVE_WARN && !code)
            code = fail(VAQ_ERROR_CANNOT_WRITE, "\"" + info.name + "\": " + diskFailureText(writer));
        if (!code && ::rename(temporary.c_str(), place.c_str()) != 0)
            code = fail(VAQ_ERROR_CANNOT_WRITE, "\"" + place + "\": " + std::strerror(errno));
        if (code) {
            ::unlink(temporary.c_str());
            return code;
        }
        if (request_.fileDone && !request_.fileDone(index, entryCount_))
            return VAQ_ERROR_STOPPED;
        return 0;
    }

    int copyData(ArchiveReader& reader, struct archive* writer, const EntryInfo& info)
    {
        int64_t written = 0;
        for (;;) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int status = archive_read_data_block(reader.handle(), &block, &size, &offset);
            if (status == ARCHIVE_EOF)
                return 0;
            // The formats report a checksum or size mismatch as a mere warning,
            // but the data is wrong all the same.
            if (status != ARCHIVE_OK)
                return reader.failureCode(true);
            // The disk writer reports a failed write (a full disk, say) as a mere
            // warning too; any answer but OK means the file is not whole.
            if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK)
                return fail(VAQ_ERROR_CANNOT_WRITE, "\"" + info.name + "\": " + diskFailureText(writer));
            written += static_cast<int64_t>(size);
            // The running total checked too, for an entry that holds more than it said.
            if (spaceLeft_ && written > *spaceLeft_)
                return fail(VAQ_ERROR_CANNOT_WRITE, "\"" + info.name + "\": " + std::strerror(ENOSPC));
            bytesDone_ += static_cast<int64_t>(size);
            if (bytesDone_ - lastReported_ >= kProgressStep && !reportProgress(info))
                return VAQ_ERROR_STOPPED;
        }
    }

    const ExtractRequest& request_;
    const std::string archivePath_;
    std::unordered_set<std::string> wanted_;
    std::set<std::string> archiveLinks_;
    std::map<std::string, PathKind> folderKinds_;
    int32_t entryCount_ = 0;
    int64_t bytesTotal_ = 0;
    int64_t bytesDone_ = 0;
    int64_t lastReported_ = 0;
    std::optional<int64_t> spaceLeft_; // in the current entry's folder when it began
    std::mt19937_64 random_ { std::random_device {}() };
};

} // namespace

int extractArchive(const ExtractRequest& request)
{
    if (request.targetFolder.empty() || !request.password)
        return VAQ_ERROR_GENERAL;
    if (request.wantedNames) {
        for (const std::string& name : *request.wantedNames) {
            if (name.empty())
                return VAQ_ERROR_ILLEGAL_NAME;
        }
    }
    if (const int problem = archiveFileProblem(request.archivePath))
        return problem;
    // The work runs inside the target folder, so a relative archive path must be
    // resolved first.
    std::error_code error;
    const std::string archivePath = std::filesystem::absolute(request.archivePath, error).string();
    if (error)
        return VAQ_ERROR_GENERAL;
    return runInFolder(request.targetFolder, [&] { return Extraction(request, archivePath).run(); });
}

} // namespace tarn::archive
