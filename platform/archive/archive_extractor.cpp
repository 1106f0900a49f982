#include "platform/archive/archive_extractor.h"

#include "platform/archive/archive_library.h"
#include "platform/archive/entry_paths.h"
#include "platform/archive/file_time.h"
#include "platform/archive/folder_thread.h"
#include "platform/archive/target_folder.h"
#include "platform/archive/utf8_locale.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace tarn::archive {

namespace {

// Progress is reported when a file begins and after this much data of it.
constexpr int64_t kProgressStep = 1024 * 1024;

bool isWantedType(unsigned type)
{
    return type == AE_IFREG || type == AE_IFDIR || type == AE_IFLNK;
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

// The system's words for a failed write of the entry, read at once (errno).
std::string writeFailureOf(const std::string& name)
{
    return "\"" + name + "\": " + std::strerror(errno ? errno : EIO);
}

// The folder part of a disk path ("" for the target folder) and the name in it.
std::pair<std::string, std::string> splitPlace(const std::string& place)
{
    const size_t slash = place.rfind('/');
    if (slash == std::string::npos)
        return { std::string(), place };
    return { place.substr(0, slash), place.substr(slash + 1) };
}

// The entry's times as the disk takes them: a time the entry lacks is left to the
// system (now).
void entryTimes(struct archive_entry* entry, timespec times[2])
{
    times[0] = { 0, UTIME_NOW };
    times[1] = { 0, UTIME_NOW };
    if (archive_entry_atime_is_set(entry))
        times[0] = { archive_entry_atime(entry), archive_entry_atime_nsec(entry) };
    if (archive_entry_mtime_is_set(entry))
        times[1] = { archive_entry_mtime(entry), archive_entry_mtime_nsec(entry) };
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
        // Every pass reads this one file, checked once; a failure to open it is the
        // first pass's to report.
        archive_.open(archivePath_);
        if (const int code = plan())
            return code;
        return extract();
    }

    bool unreadable() const { return unreadable_; }

private:
    int fail(int code, const std::string& why) const
    {
        if (request_.failureReason)
            *request_.failureReason = why;
        return code;
    }

    // An entry whose data the reader refuses: its name and why.
    int dataFailure(const ArchiveReader& reader, const EntryInfo& info) const
    {
        return fail(reader.failureCode(true), "\"" + info.name + "\": " + reader.dataFailureText());
    }

    // An entry packed with a chain of coders the reader would decode wrongly: refused
    // as a coder the reader lacks is, before anything is written.
    int chainFailure(const EntryInfo& info) const
    {
        return fail(VAQ_ERROR_CANNOT_OPEN,
            "\"" + info.name + "\": a coder this library cannot decode (" + info.unreadableChain + ")");
    }

    // The archive's headers could not be read: the code, and why when there is more to
    // say than the code.
    int headerFailure(const ArchiveReader& reader, int code) const
    {
        const std::string why = reader.refusal().empty() ? reader.headerFailureText() : reader.refusal();
        return why.empty() ? code : fail(code, why);
    }

    bool isWanted(const std::string& name) const
    {
        return !request_.wantedNames || wanted_.count(name) > 0;
    }

    // The entry's place below the target folder ("" for the folder itself), or
    // nothing when it may not be written at all.
    std::optional<std::string> placeOf(const EntryInfo& info) const
    {
        if (!isWantedType(info.type) || info.hardLink)
            return std::nullopt;
        std::optional<std::string> place = entryDiskPath(info.name, request_.withoutPaths);
        // Only a folder entry may name the target folder itself.
        if (place && place->empty() && info.type != AE_IFDIR)
            return std::nullopt;
        return place;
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

    int unreadableBecause(int code)
    {
        unreadable_ = true;
        return code;
    }

    // The first pass: reads the headers, and the start of the first encrypted
    // entry, so a wrong password fails before anything is written.
    int plan()
    {
        ArchiveReader reader(request_.checkPassword ? *request_.checkPassword : *request_.password);
        if (const int code = reader.open(archive_)) {
            // An entry found damaged before reading (one declared empty that is not) is
            // named as damaged data, as the reader's own checks name it.
            if (code == VAQ_ERROR_DAMAGED_DATA)
                return headerFailure(reader, code);
            return unreadableBecause(headerFailure(reader, code));
        }
        std::unordered_set<std::string> found;
        std::vector<std::pair<std::string, std::string>> links;
        // The folders that receive entries, each checked once at the end (when
        // every link of the archive is known) rather than once per entry.
        std::unordered_set<std::string> folders;
        bool passwordChecked = false;
        if (const int code = probeFirstData())
            return code;
        for (;;) {
            const ArchiveReader::Next step = reader.next();
            if (step == ArchiveReader::Next::End)
                break;
            if (step == ArchiveReader::Next::Failed)
                return unreadableBecause(headerFailure(reader, reader.failureCode()));
            const EntryInfo& info = reader.entry();
            if (info.encrypted && info.size > 0 && !passwordChecked) {
                passwordChecked = true;
                if (!probeEntryData(reader))
                    return unreadableBecause(reader.failureCode(true));
            }
            if (!isWanted(info.name))
                continue;
            if (request_.wantedNames)
                found.insert(info.name);
            if (!info.unreadableChain.empty())
                return unreadableBecause(chainFailure(info));
            ++entryCount_;
            const std::optional<std::string> place = placeOf(info);
            if (!place)
                return fail(VAQ_ERROR_UNSAFE_ENTRY, refusalOf(info));
            folders.insert(splitPlace(*place).first);
            if (info.type == AE_IFLNK) {
                archiveLinks_.insert(*place);
                links.emplace_back(*place, info.linkTarget);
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
        for (const std::string& folder : folders) {
            if (passesThroughLink(folder))
                return fail(VAQ_ERROR_UNSAFE_ENTRY, "\"" + folder + "\" would be written through a link");
        }
        return 0;
    }

    // The first data tells whether the archive's coders can be decoded at all (they are
    // normally the same throughout), so such an archive is refused before anything is
    // written. A reader of its own: once data of a solid block is read, reaching the
    // next header means decoding the rest of the block rather than skipping it.
    int probeFirstData()
    {
        PasswordSource noPassword(std::string(), {});
        ArchiveReader reader(noPassword);
        if (reader.open(archive_))
            return 0; // the listing's own open says why
        while (reader.next() == ArchiveReader::Next::Entry) {
            const EntryInfo& info = reader.entry();
            if (info.encrypted)
                return 0; // the password check reads it
            if (info.type != AE_IFREG || info.size <= 0)
                continue;
            // The listing's pass names such an entry for what it is.
            if (!info.unreadableChain.empty())
                return 0;
            if (probeEntryData(reader, 1))
                return 0;
            const int code = dataFailure(reader, info);
            return reader.coderUnsupported() ? unreadableBecause(code) : code;
        }
        return 0;
    }

    // Whether folder, or one of the folders on the way to it, is a link. Writing
    // would refuse to go through it too, but only once the entries before it are
    // written; refusing here writes nothing.
    bool passesThroughLink(const std::string& folder)
    {
        if (folder.empty())
            return false;
        for (size_t end = folder.find('/'); ; end = folder.find('/', end + 1)) {
            const std::string way = folder.substr(0, end);
            auto known = folderKinds_.find(way);
            if (known == folderKinds_.end())
                known = folderKinds_.emplace(way, kindOf(way)).first;
            if (known->second != PathKind::Plain)
                return true;
            if (end == std::string::npos)
                return false;
        }
    }

    // The second pass: writes the wanted entries.
    int extract()
    {
        ArchiveReader reader(*request_.password);
        if (const int code = reader.open(archive_))
            return headerFailure(reader, code);
        if (!target_.isOpen())
            return VAQ_ERROR_CANNOT_WRITE;
        space_.emplace(target_.rootHandle());
        const int code = extractEntries(reader);
        target_.applyFolderTimes();
        return code;
    }

    int extractEntries(ArchiveReader& reader)
    {
        int32_t index = -1;
        for (;;) {
            const ArchiveReader::Next step = reader.next();
            if (step == ArchiveReader::Next::End)
                return 0;
            if (step == ArchiveReader::Next::Failed)
                return headerFailure(reader, reader.failureCode());
            const EntryInfo& info = reader.entry();
            if (!isWanted(info.name))
                continue;
            ++index;
            // The file may have been changed in place since the first pass; check again.
            if (!info.unreadableChain.empty())
                return chainFailure(info);
            const std::optional<std::string> place = placeOf(info);
            if (!place)
                return fail(VAQ_ERROR_UNSAFE_ENTRY, refusalOf(info));
            if (info.type == AE_IFLNK && !linkIsSafe(*place, info.linkTarget))
                return fail(VAQ_ERROR_UNSAFE_ENTRY, "the link \"" + *place + "\" points outside the target folder");
            int code = 0;
            if (info.type == AE_IFDIR) {
                if (!request_.withoutPaths)
                    code = writeFolder(reader, *place);
            } else {
                code = writeFile(reader, *place, index);
            }
            if (code)
                return code;
        }
    }

    int writeFolder(ArchiveReader& reader, const std::string& place)
    {
        // The target folder itself is the caller's: it keeps its own times.
        if (place.empty())
            return 0;
        int code = 0;
        if (target_.folder(place, code) < 0)
            return fail(code, code == VAQ_ERROR_UNSAFE_ENTRY ? "\"" + place + "\" would be written through a link"
                                                              : writeFailureOf(place));
        timespec times[2];
        entryTimes(reader.rawEntry(), times);
        target_.setTimesAtEnd(place, times);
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

    bool reportProgress(const EntryInfo& info)
    {
        lastReported_ = bytesDone_;
        return !request_.progress || request_.progress(info.name, bytesDone_, bytesTotal_);
    }

    int writeFile(ArchiveReader& reader, const std::string& place, int32_t index)
    {
        const EntryInfo info = reader.entry();
        const auto [folderPath, name] = splitPlace(place);
        int code = 0;
        const int folder = target_.folder(folderPath, code);
        if (folder < 0)
            return fail(code, code == VAQ_ERROR_UNSAFE_ENTRY ? "\"" + folderPath + "\" would be written through a link"
                                                              : writeFailureOf(folderPath));
        struct stat existing {};
        const bool exists = ::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
        if (exists) {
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

        timespec times[2];
        entryTimes(reader.rawEntry(), times);
        if (info.type == AE_IFLNK) {
            code = placeLink(target_, folder, name, info.linkTarget, times, exists);
            if (code)
                return fail(code, writeFailureOf(info.name));
        } else {
            // An entry that cannot fit is refused before a byte of it is written,
            // rather than filling the disk up to the last byte (an archive can
            // announce far more than it holds).
            if (!space_->fits(info.size, folder))
                return fail(VAQ_ERROR_CANNOT_WRITE, "\"" + info.name + "\": " + std::strerror(ENOSPC));
            EntryFile file(target_, folder, name);
            code = file.create(static_cast<mode_t>(archive_entry_perm(reader.rawEntry())));
            if (code)
                return fail(code, writeFailureOf(info.name));
            code = copyData(reader, file, folder, info);
            if (!code && (code = file.place(info.size, times, exists)))
                return fail(code, writeFailureOf(info.name));
        }
        if (code)
            return code;
        if (request_.fileDone && !request_.fileDone(index, entryCount_))
            return VAQ_ERROR_STOPPED;
        return 0;
    }

    int copyData(ArchiveReader& reader, EntryFile& file, int folder, const EntryInfo& info)
    {
        // An empty entry has no data to decode; some coders' streams for nothing (LZMA in
        // a zip) are more than the reader's decoder takes.
        if (info.size == 0 && archive_entry_size_is_set(reader.rawEntry()))
            return 0;
        int64_t written = 0;
        for (;;) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int status = archive_read_data_block(reader.handle(), &block, &size, &offset);
            if (status == ARCHIVE_EOF) {
                space_->spend(written);
                return 0;
            }
            // The formats report a checksum or size mismatch as a mere warning,
            // but the data is wrong all the same.
            if (status != ARCHIVE_OK)
                return dataFailure(reader, info);
            written += static_cast<int64_t>(size);
            // The running total checked too, for an entry that holds more than it said.
            if (written > info.size && !space_->fits(written, folder))
                return fail(VAQ_ERROR_CANNOT_WRITE, "\"" + info.name + "\": " + std::strerror(ENOSPC));
            if (!file.write(block, size, offset))
                return fail(VAQ_ERROR_CANNOT_WRITE, writeFailureOf(info.name));
            bytesDone_ += static_cast<int64_t>(size);
            if (bytesDone_ - lastReported_ >= kProgressStep && !reportProgress(info))
                return VAQ_ERROR_STOPPED;
        }
    }

    const ExtractRequest& request_;
    const std::string archivePath_;
    ArchiveFile archive_;
    std::unordered_set<std::string> wanted_;
    std::set<std::string> archiveLinks_;
    std::unordered_map<std::string, PathKind> folderKinds_;
    int32_t entryCount_ = 0;
    int64_t bytesTotal_ = 0;
    int64_t bytesDone_ = 0;
    int64_t lastReported_ = 0;
    bool unreadable_ = false;
    TargetFolder target_;
    std::optional<SpaceBudget> space_;
};

} // namespace

int extractArchive(const ExtractRequest& request, bool* unreadable)
{
    if (unreadable)
        *unreadable = false;
    if (request.targetFolder.empty() || !request.password)
        return VAQ_ERROR_GENERAL;
    if (request.wantedNames) {
        for (const std::string& name : *request.wantedNames) {
            if (name.empty())
                return VAQ_ERROR_ILLEGAL_NAME;
        }
    }
    if (const int problem = archiveFileProblem(request.archivePath)) {
        if (unreadable)
            *unreadable = true;
        return problem;
    }
    // The work runs inside the target folder, so a relative archive path must be
    // resolved first.
    std::error_code error;
    const std::string archivePath = std::filesystem::absolute(request.archivePath, error).string();
    if (error)
        return VAQ_ERROR_GENERAL;
    return runInFolder(request.targetFolder, [&] {
        Extraction extraction(request, archivePath);
        const int code = extraction.run();
        if (unreadable)
            *unreadable = extraction.unreadable();
        return code;
    });
}

} // namespace tarn::archive
