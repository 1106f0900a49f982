// Opens an archive for reading with the formats this library accepts (7z and
// zip) and describes its entries. Listing and extraction share it, so both see
// the same names and fail with the same codes.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarn::archive {

// The password of one archive call: the one given with the call, then at most
// one answer of the caller's password callback.
class PasswordSource {
public:
    using Ask = std::function<std::optional<std::string>()>;

    PasswordSource(std::string given, Ask ask);

    const std::string& given() const { return given_; }
    // The callback's answer the first time; nullptr afterwards and without one.
    const char* askOnce();
    // The callback's answer once asked (empty before): a later pass over the same
    // archive in the same call tries it without asking again.
    const std::string& answer() const { return answer_; }

private:
    std::string given_;
    Ask ask_;
    bool asked_ = false;
    std::string answer_;
};

// What listing and extraction need of one entry.
struct EntryInfo {
    std::string name;          // as stored, UTF-8
    unsigned type = 0;         // AE_IFREG, AE_IFDIR, AE_IFLNK, ...
    int64_t size = 0;
    bool encrypted = false;
    bool hardLink = false;
    std::string linkTarget;    // of a symbolic link
    uint64_t fileTime = 0;     // FILETIME, 0 when the entry has none
    uint32_t attributes = 0;   // VAQ_ATTRIBUTE_* bits
    // The chain of coders its data is packed with when the reader knows each coder
    // but decodes the chain wrongly ("ARM before LZMA"); empty otherwise.
    std::string unreadableChain;
};

// 0 when path names a regular file; else the error code for the call.
int archiveFileProblem(const std::string& path);

// The archive file of one call, opened once and its headers checked once (a 7z header
// within the limits, a zip's entries against its directory) before any reader sees
// it. The call's readers all read this one file, each at its own place, whatever the
// name is made to lead to meanwhile.
class ArchiveFile {
public:
    ArchiveFile() = default;
    ~ArchiveFile();
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // 0 or the error code; refusal() says why a check refused the archive.
    int open(const std::string& path);

    int openCode() const { return openCode_; }
    const std::string& refusal() const { return refusal_; }
    int descriptor() const { return fd_; }
    uint64_t size() const { return size_; }
    bool sevenZip() const { return sevenZip_; }
    // A whole zip that agrees with its directory: the reader takes it for nothing else.
    bool zipOnly() const { return zipOnly_; }
    // See SevenZipHeaderCheck::unreadableChains.
    const std::map<uint64_t, std::string>& unreadableChains() const { return unreadableChains_; }

private:
    int fd_ = -1;
    int openCode_ = 0;
    uint64_t size_ = 0;
    bool sevenZip_ = false;
    bool zipOnly_ = false;
    std::string refusal_;
    std::map<uint64_t, std::string> unreadableChains_;
};

class ArchiveReader {
public:
    explicit ArchiveReader(PasswordSource& password);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // 0 or the error code: the file's own when it could not be opened or was refused.
    // The file must outlive the reader.
    int open(const ArchiveFile& file);

    enum class Next { Entry, End, Failed };
    // On Entry, entry() describes it; on Failed, failureCode() tells why.
    Next next();
    const EntryInfo& entry() const { return info_; }
    struct archive_entry* rawEntry() const { return raw_; }
    struct archive* handle() const { return archive_; }

    // The code for the last failed step: damaged input, a password problem or a
    // system error. dataStep selects the code for reading an entry's data.
    int failureCode(bool dataStep = false) const;
    // Whether the last failed step met a compression method or filter this library
    // cannot decode (in 7z: ARM64, RISC-V, Deflate64, zstd, and a filter other than x86
    // BCJ or BCJ2 before a coder other than LZMA or LZMA2; in zip: Deflate64). Such an
    // archive cannot be opened at all, whatever its password. The chains the reader
    // knows but decodes wrongly are named in EntryInfo::unreadableChain instead.
    bool coderUnsupported() const;
    // Why the last data step failed, for a person: "a checksum error (...)", "a coder
    // this library cannot decode (...)", or the reader's own words.
    std::string dataFailureText() const;
    // Why open() refused an archive it never handed to the reader (a zip whose entries
    // disagree with its directory, a 7z cut before its header); empty otherwise.
    const std::string& refusal() const { return refusal_; }
    // Why the last failed open() or next() could not read the archive's headers, for a
    // person: a coder the library lacks, or a damaged header with the reader's own
    // words; empty when the code says all (a password, a format it does not read).
    std::string headerFailureText() const;

private:
    static la_ssize_t readBlock(struct archive* archive, void* reader, const void** block);
    static la_int64_t skipBytes(struct archive* archive, void* reader, la_int64_t request);
    static la_int64_t seekTo(struct archive* archive, void* reader, la_int64_t offset, int whence);

    struct archive* archive_ = nullptr;
    struct archive_entry* raw_ = nullptr;
    EntryInfo info_;
    PasswordSource& password_;
    std::string refusal_;
    const ArchiveFile* file_ = nullptr;
    uint64_t position_ = 0; // where this reader reads the file next
    std::vector<char> block_;
    bool sevenZip_ = false;
    std::map<uint64_t, std::string> unreadableChains_; // by entry, from 0
    uint64_t entryIndex_ = 0;                          // of the next entry
};

// Reading this much of an encrypted entry makes the reader check the password;
// an entry no bigger is read to its end, which checks its checksum as well.
inline constexpr size_t kPasswordProbeBytes = 64 * 1024;

// Reads up to limit bytes of the current entry and drops them: enough to have the
// reader check the password, and for a small entry its checksum too. False when
// the reader refuses the data.
bool probeEntryData(ArchiveReader& reader, size_t limit = kPasswordProbeBytes);

} // namespace tarn::archive
