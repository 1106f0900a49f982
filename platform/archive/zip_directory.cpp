#include "platform/archive/zip_directory.h"

#include "platform/archive/archive_bytes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include <lzma.h>
#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

namespace tarn::archive {

namespace {

constexpr uint32_t kZipLocalSignature = 0x04034b50;
constexpr uint32_t kZipCentralSignature = 0x02014b50;
constexpr uint32_t kZipEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndRecordSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorRecordSignature = 0x07064b50;
constexpr uint32_t kZipDescriptorSignature = 0x08074b50;
constexpr size_t kZipEndSize = 22;
constexpr size_t kZip64LocatorRecordSize = 20;
constexpr size_t kZip64EndRecordSize = 56;
constexpr size_t kZipCentralSize = 46;
constexpr size_t kZipLocalSize = 30;
constexpr size_t kZipLongestComment = 0xFFFF;
constexpr uint16_t kZip64ExtraFieldId = 0x0001;
constexpr uint16_t kUnicodePathFieldId = 0x7075;
constexpr uint16_t kZipSizesAfterData = 0x0008;
constexpr uint16_t kZipEncrypted = 0x0001;
constexpr uint16_t kZipStored = 0;
constexpr uint16_t kZipDeflated = 8;
// Directories beyond this are not read into memory: no setup's media holds one.
constexpr uint64_t kZipDirectoryLimit = 64ull << 20;

struct ZipRefusal {
    std::string why;
    bool damagedData = false;
};

std::string hexText(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%08llx", static_cast<unsigned long long>(value));
    return text;
}

// What a directory record or a local header says of one entry.
struct ZipEntryFacts {
    // Into the bytes the header was read from: the directory's, which outlive the walk,
    // or a local header's block, until the walk reads on.
    std::string_view name;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t packedSize = 0;
    uint64_t size = 0;
    uint64_t offset = 0; // of the local header; directory records only
    bool zip64 = false;
    // The name from the header's Unicode path field, when it has one that belongs to
    // its name (the field's checksum of the name agrees).
    std::optional<std::string_view> unicodeName;
    // The Unicode path field as it stands, checksum included, whichever name it belongs to.
    std::optional<std::string_view> unicodeField;
};

// A Unicode path field: a version (1), the checksum of the header's own name, and the
// name in UTF-8. A field whose checksum does not fit the name is stale, and readers
// take the name as it stands.
void applyUnicodePath(const uint8_t* value, size_t size, ZipEntryFacts& facts)
{
    if (size < 5 || value[0] != 1)
        return;
    facts.unicodeField = std::string_view(reinterpret_cast<const char*>(value), size);
    const auto* name = reinterpret_cast<const uint8_t*>(facts.name.data());
    if (LittleEndianNumber(value + 1, 4) != lzma_crc32(name, facts.name.size(), 0))
        return;
    facts.unicodeName = std::string_view(reinterpret_cast<const char*>(value + 5), size - 5);
}

// The extra fields of a header (its name already in facts). The zip64 extra field's
// values replace those of the fixed fields that hold all ones, in the order size,
// packed size, offset.
void applyExtraFields(const uint8_t* extra, size_t length, ZipEntryFacts& facts, bool withOffset, bool localHeader)
{
    for (size_t at = 0; at + 4 <= length;) {
        const uint16_t id = static_cast<uint16_t>(LittleEndianNumber(extra + at, 2));
        const size_t size = static_cast<size_t>(LittleEndianNumber(extra + at + 2, 2));
        if (at + 4 + size > length)
            return;
        if (id == kUnicodePathFieldId)
            applyUnicodePath(extra + at + 4, size, facts);
        if (id == kZip64ExtraFieldId) {
            facts.zip64 = true;
            const uint8_t* value = extra + at + 4;
            size_t left = size;
            const auto take = [&](uint64_t& field) {
                if (left < 8)
                    return;
                field = LittleEndianNumber(value, 8);
                value += 8;
                left -= 8;
            };
            // A local header's zip64 field holds both sizes whenever it is there; they
            // count where the fixed fields hold all ones.
            uint64_t size = facts.size;
            uint64_t packedSize = facts.packedSize;
            if (localHeader || facts.size == 0xFFFFFFFF)
                take(size);
            if (localHeader || facts.packedSize == 0xFFFFFFFF)
                take(packedSize);
            if (facts.size == 0xFFFFFFFF)
                facts.size = size;
            if (facts.packedSize == 0xFFFFFFFF)
                facts.packedSize = packedSize;
            if (withOffset && facts.offset == 0xFFFFFFFF)
                take(facts.offset);
        }
        at += 4 + size;
    }
}

std::string quotedEntry(std::string_view name)
{
    return "\"" + std::string(name) + "\"";
}

// The central directory: where it lies and how many records it holds.
struct CentralDirectory {
    uint64_t start = 0;   // where it lies in the file
    uint64_t size = 0;
    uint64_t entries = 0;
    uint64_t declaredStart = 0; // where the end record places it
};

std::optional<uint64_t> findEndRecord(int fd, uint64_t fileSize)
{
    const uint64_t window = std::min<uint64_t>(fileSize, kZipEndSize + kZipLongestComment);
    if (window < kZipEndSize)
        return std::nullopt;
    std::vector<uint8_t> tail(static_cast<size_t>(window));
    if (!ReadBytesAt(fd, fileSize - window, tail.data(), tail.size()))
        return std::nullopt;
    for (size_t at = tail.size() - kZipEndSize + 1; at-- > 0;) {
        if (LittleEndianNumber(tail.data() + at, 4) != kZipEndSignature)
            continue;
        // The record's comment runs to the end of the file.
        if (at + kZipEndSize + LittleEndianNumber(tail.data() + at + 20, 2) <= tail.size())
            return fileSize - window + at;
    }
    return std::nullopt;
}

CentralDirectory locateCentralDirectory(int fd, uint64_t endAt)
{
    std::array<uint8_t, kZipEndSize> end {};
    if (!ReadBytesAt(fd, endAt, end.data(), end.size()))
        throw ZipRefusal{"the archive's end record cannot be read"};
    CentralDirectory directory;
    directory.entries = LittleEndianNumber(end.data() + 10, 2);
    directory.size = LittleEndianNumber(end.data() + 12, 4);
    uint64_t declaredStart = LittleEndianNumber(end.data() + 16, 4);
    uint64_t recordsEnd = endAt;
    // Disk numbers of all ones are kept in the zip64 end record.
    const auto onOtherDisk = [](uint64_t disk, uint64_t allOnes) { return disk != 0 && disk != allOnes; };
    if (onOtherDisk(LittleEndianNumber(end.data() + 4, 2), 0xFFFF) || onOtherDisk(LittleEndianNumber(end.data() + 6, 2), 0xFFFF))
        throw ZipRefusal{"the archive spans several disks"};
    std::array<uint8_t, kZip64LocatorRecordSize> locator {};
    if (endAt >= kZip64LocatorRecordSize && ReadBytesAt(fd, endAt - kZip64LocatorRecordSize, locator.data(), locator.size())
        && LittleEndianNumber(locator.data(), 4) == kZip64LocatorRecordSignature) {
        // The zip64 end record lies just before its locator (its declared place does
        // not count a program in front of the archive).
        const uint64_t locatorAt = endAt - kZip64LocatorRecordSize;
        if (locatorAt < kZip64EndRecordSize)
            throw ZipRefusal{"the archive's zip64 end record is missing"};
        std::array<uint8_t, kZip64EndRecordSize> end64 {};
        const uint64_t end64At = locatorAt - kZip64EndRecordSize;
        if (!ReadBytesAt(fd, end64At, end64.data(), end64.size()) || LittleEndianNumber(end64.data(), 4) != kZip64EndRecordSignature)
            throw ZipRefusal{"the archive's zip64 end record is missing"};
        if (LittleEndianNumber(end64.data() + 16, 4) != 0 || LittleEndianNumber(end64.data() + 20, 4) != 0)
            throw ZipRefusal{"the archive spans several disks"};
        directory.entries = LittleEndianNumber(end64.data() + 32, 8);
        directory.size = LittleEndianNumber(end64.data() + 40, 8);
        declaredStart = LittleEndianNumber(end64.data() + 48, 8);
        recordsEnd = end64At;
    }
    if (directory.size > recordsEnd)
        throw ZipRefusal{"the archive's central directory is larger than the file"};
    directory.start = recordsEnd - directory.size;
    directory.declaredStart = declaredStart;
    if (directory.size > kZipDirectoryLimit)
        throw ZipRefusal{"the archive's central directory is larger than " + std::to_string(kZipDirectoryLimit) + " bytes"};
    return directory;
}

// The directory's records, their names held in bytes.
std::vector<ZipEntryFacts> readDirectoryRecords(int fd, const CentralDirectory& directory, std::vector<uint8_t>& bytes)
{
    bytes.resize(static_cast<size_t>(directory.size));
    if (!ReadBytesAt(fd, directory.start, bytes.data(), bytes.size()))
        throw ZipRefusal{"the archive's central directory cannot be read"};
    std::vector<ZipEntryFacts> records;
    records.reserve(static_cast<size_t>(std::min<uint64_t>(directory.entries, bytes.size() / kZipCentralSize)));
    size_t at = 0;
    while (at + kZipCentralSize <= bytes.size() && LittleEndianNumber(bytes.data() + at, 4) == kZipCentralSignature) {
        const uint8_t* record = bytes.data() + at;
        const size_t nameLength = static_cast<size_t>(LittleEndianNumber(record + 28, 2));
        const size_t extraLength = static_cast<size_t>(LittleEndianNumber(record + 30, 2));
        const size_t commentLength = static_cast<size_t>(LittleEndianNumber(record + 32, 2));
        if (at + kZipCentralSize + nameLength + extraLength + commentLength > bytes.size())
            break;
        ZipEntryFacts facts;
        facts.flags = static_cast<uint16_t>(LittleEndianNumber(record + 8, 2));
        facts.method = static_cast<uint16_t>(LittleEndianNumber(record + 10, 2));
        facts.crc = static_cast<uint32_t>(LittleEndianNumber(record + 16, 4));
        facts.packedSize = LittleEndianNumber(record + 20, 4);
        facts.size = LittleEndianNumber(record + 24, 4);
        facts.offset = LittleEndianNumber(record + 42, 4);
        facts.name = std::string_view(reinterpret_cast<const char*>(record + kZipCentralSize), nameLength);
        applyExtraFields(record + kZipCentralSize + nameLength, extraLength, facts, true, false);
        records.push_back(std::move(facts));
        at += kZipCentralSize + nameLength + extraLength + commentLength;
    }
    if (at != bytes.size() || records.size() != directory.entries)
        throw ZipRefusal{"the archive's central directory is damaged: it does not hold the "
                      + std::to_string(directory.entries) + " records its end record counts"};
    return records;
}

// The entries' bytes read forward in the archive's own block size: a walk over the
// local headers takes each header, name and data descriptor from the block it already
// holds, and reads again only where the next of them lies beyond it (behind a large
// entry's data), so small entries cost no reads of their own.
class ForwardReader {
public:
    ForwardReader(int fd, uint64_t end)
        : fd_(fd)
        , end_(end)
    {
    }

    // The length bytes at offset, or nullptr when they pass the end or cannot be read.
    // Valid until the next call.
    const uint8_t* bytesAt(uint64_t offset, size_t length)
    {
        if (offset > end_ || length > end_ - offset)
            return nullptr;
        if (offset >= start_ && offset - start_ + length <= held_)
            return buffer_.data() + (offset - start_);
        const uint64_t block = std::min<uint64_t>(kArchiveReadBlockSize, end_ - offset);
        const size_t want = static_cast<size_t>(std::max<uint64_t>(length, block));
        if (buffer_.size() < want)
            buffer_.resize(want);
        held_ = 0;
        if (!ReadBytesAt(fd_, offset, buffer_.data(), want))
            return nullptr;
        start_ = offset;
        held_ = want;
        return buffer_.data();
    }

private:
    int fd_;
    uint64_t end_;
    std::vector<uint8_t> buffer_;
    uint64_t start_ = 0;
    size_t held_ = 0;
};

// Whether the two headers name the same entry: through their Unicode path fields when
// both carry one (the names as stored may then be in different code pages). Two headers
// that carry the very same field name the same entry when its checksum is that of the
// local header's name, which the reader reads it with, though it is not the directory
// record's own (writers take the checksum of one name and copy the field).
bool sameName(const ZipEntryFacts& local, const ZipEntryFacts& record)
{
    if (local.unicodeName && local.unicodeField && record.unicodeField && *local.unicodeField == *record.unicodeField)
        return true;
    if (local.unicodeName && record.unicodeName)
        return *local.unicodeName == *record.unicodeName;
    return local.name == record.name;
}

// The data descriptor behind an entry's data: the checksum and sizes, with or without
// a signature of their own. Its sizes take 8 bytes where the local header carries a
// zip64 field; where only the directory record does (as Java's writer leaves a large
// entry's local header), 8 bytes unless 4 agree with the record instead: a record's
// zip64 field may hold no more than the entry's place.
struct DataDescriptor {
    uint32_t crc = 0;
    uint64_t packedSize = 0;
    uint64_t size = 0;
    uint64_t length = 0;
};

DataDescriptor readDataDescriptor(ForwardReader& bytes, const ZipEntryFacts& local, const ZipEntryFacts& record,
    uint64_t at, uint64_t directoryStart)
{
    const size_t longest = 24;
    const size_t available = static_cast<size_t>(std::min<uint64_t>(longest, directoryStart - at));
    const uint8_t* descriptor = bytes.bytesAt(at, available);
    if (!descriptor)
        throw ZipRefusal{quotedEntry(record.name) + ": its data descriptor cannot be read"};
    const bool withSignature = available >= 4 && LittleEndianNumber(descriptor, 4) == kZipDescriptorSignature;
    const size_t widths[]
        = {local.zip64 || record.zip64 ? size_t{8} : size_t{4}, !local.zip64 && record.zip64 ? size_t{4} : size_t{0}};
    std::optional<DataDescriptor> first;
    for (const size_t width : widths) {
        if (width == 0)
            break;
        DataDescriptor read;
        read.length = (withSignature ? 4 : 0) + 4 + 2 * width;
        if (read.length > available)
            continue;
        const uint8_t* values = descriptor + (withSignature ? 4 : 0);
        read.crc = static_cast<uint32_t>(LittleEndianNumber(values, 4));
        read.packedSize = LittleEndianNumber(values + 4, width);
        read.size = LittleEndianNumber(values + 4 + width, width);
        if (read.crc == record.crc && read.packedSize == record.packedSize && read.size == record.size)
            return read;
        if (!first)
            first = read;
    }
    if (!first)
        throw ZipRefusal{quotedEntry(record.name) + ": its data descriptor runs into the central directory"};
    return *first;
}

// What an entry's deflated bytes hold, read up to the first byte they unpack to.
enum class DeflatedContent { Nothing, Something, EndsEarly, NoWholeStream };

struct DeflatedReading {
    DeflatedContent content = DeflatedContent::Nothing;
    uint64_t streamLength = 0; // where the stream ended, for one that ends early
};

class RawInflater {
public:
    RawInflater() { ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
    ~RawInflater()
    {
        if (ready_)
            inflateEnd(&stream_);
    }
    RawInflater(const RawInflater&) = delete;
    RawInflater& operator=(const RawInflater&) = delete;

    bool ready() const { return ready_; }
    z_stream& stream() { return stream_; }

private:
    z_stream stream_ {};
    bool ready_ = false;
};

DeflatedReading readDeflated(ForwardReader& bytes, const ZipEntryFacts& record, uint64_t dataAt)
{
    RawInflater inflater;
    if (!inflater.ready())
        throw ZipRefusal{quotedEntry(record.name) + ": its data cannot be checked: out of memory"};
    z_stream& stream = inflater.stream();
    // Nothing is kept of the output: its first byte already tells.
    std::array<uint8_t, 64> output {};
    uint64_t fed = 0;
    for (;;) {
        if (stream.avail_in == 0) {
            if (fed == record.packedSize)
                return {DeflatedContent::NoWholeStream};
            const size_t piece = static_cast<size_t>(std::min<uint64_t>(record.packedSize - fed, kArchiveReadBlockSize));
            const uint8_t* input = bytes.bytesAt(dataAt + fed, piece);
            if (!input)
                throw ZipRefusal{quotedEntry(record.name) + ": its data cannot be read"};
            // zlib only reads through next_in.
            stream.next_in = const_cast<Bytef*>(input);
            stream.avail_in = static_cast<uInt>(piece);
            fed += piece;
        }
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (stream.total_out > 0)
            return {DeflatedContent::Something};
        if (status == Z_STREAM_END) {
            const uint64_t length = fed - stream.avail_in;
            return {length == record.packedSize ? DeflatedContent::Nothing : DeflatedContent::EndsEarly, length};
        }
        // With no output made, inflate stops only when it has taken all its input.
        if ((status != Z_OK && status != Z_BUF_ERROR) || stream.avail_in != 0)
            return {DeflatedContent::NoWholeStream};
    }
}

// An entry declared empty holds nothing to check its data against: the reader writes an
// empty file without decoding anything. A checksum other than that of nothing (0),
// stored bytes behind it, or deflated bytes that unpack to something or do not end with
// its packed size, show a size damaged to 0 in both headers.
void checkEmptyEntry(ForwardReader& bytes, const ZipEntryFacts& record, uint64_t dataAt)
{
    if (record.size != 0)
        return;
    const auto damaged = [&record](const std::string& but) {
        return ZipRefusal{quotedEntry(record.name) + ": it is declared empty, but " + but + ": its data is damaged", true};
    };
    if (record.crc != 0)
        throw damaged("its CRC is " + hexText(record.crc));
    // An encrypted entry's bytes are not its data as packed.
    if (record.flags & kZipEncrypted)
        return;
    if (record.method == kZipStored && record.packedSize != 0)
        throw damaged(std::to_string(record.packedSize) + " bytes are stored behind it");
    // No bytes at all hide nothing.
    if (record.method != kZipDeflated || record.packedSize == 0)
        return;
    const DeflatedReading deflated = readDeflated(bytes, record, dataAt);
    switch (deflated.content) {
    case DeflatedContent::Nothing:
        return;
    case DeflatedContent::Something:
        throw damaged("its deflated data unpacks to bytes");
    case DeflatedContent::EndsEarly:
        throw damaged("its deflated data ends after " + std::to_string(deflated.streamLength) + " of its "
            + std::to_string(record.packedSize) + " bytes");
    case DeflatedContent::NoWholeStream:
        throw damaged("its " + std::to_string(record.packedSize) + " bytes of deflated data are no whole deflate stream");
    }
}

// The entry's local header at its place, and where the next entry must begin.
uint64_t checkLocalEntry(ForwardReader& bytes, const ZipEntryFacts& record, uint64_t at, uint64_t directoryStart)
{
    const uint8_t* header = bytes.bytesAt(at, kZipLocalSize);
    if (!header || LittleEndianNumber(header, 4) != kZipLocalSignature)
        throw ZipRefusal{quotedEntry(record.name) + ": the central directory places it where the archive holds no entry"};
    ZipEntryFacts local;
    local.flags = static_cast<uint16_t>(LittleEndianNumber(header + 6, 2));
    local.method = static_cast<uint16_t>(LittleEndianNumber(header + 8, 2));
    local.crc = static_cast<uint32_t>(LittleEndianNumber(header + 14, 4));
    local.packedSize = LittleEndianNumber(header + 18, 4);
    local.size = LittleEndianNumber(header + 22, 4);
    const uint64_t nameLength = LittleEndianNumber(header + 26, 2);
    const uint64_t extraLength = LittleEndianNumber(header + 28, 2);
    const uint64_t dataAt = at + kZipLocalSize + nameLength + extraLength;
    if (dataAt > directoryStart)
        throw ZipRefusal{quotedEntry(record.name) + ": its local header runs into the central directory"};
    const uint8_t* variable = bytes.bytesAt(at + kZipLocalSize, static_cast<size_t>(nameLength + extraLength));
    if (!variable)
        throw ZipRefusal{quotedEntry(record.name) + ": its local header cannot be read"};
    local.name = std::string_view(reinterpret_cast<const char*>(variable), static_cast<size_t>(nameLength));
    applyExtraFields(variable + nameLength, static_cast<size_t>(extraLength), local, false, true);

    const auto disagrees = [&record] {
        return quotedEntry(record.name) + ": its local header disagrees with the central directory (";
    };
    if (!sameName(local, record))
        throw ZipRefusal{disagrees() + "name " + quotedEntry(local.unicodeName ? *local.unicodeName : local.name) + ")"};
    if (local.method != record.method)
        throw ZipRefusal{disagrees() + "method " + std::to_string(local.method) + " against " + std::to_string(record.method) + ")"};
    if (record.packedSize > directoryStart - dataAt)
        throw ZipRefusal{quotedEntry(record.name) + ": its data runs into the central directory"};
    uint64_t next = dataAt + record.packedSize;
    if (local.flags & kZipSizesAfterData) {
        const DataDescriptor descriptor = readDataDescriptor(bytes, local, record, next, directoryStart);
        local.crc = descriptor.crc;
        local.packedSize = descriptor.packedSize;
        local.size = descriptor.size;
        next += descriptor.length;
    }
    if (local.crc != record.crc)
        throw ZipRefusal{disagrees() + "CRC " + hexText(local.crc) + " against " + hexText(record.crc) + ")"};
    if (local.packedSize != record.packedSize || local.size != record.size)
        throw ZipRefusal{disagrees() + "sizes " + std::to_string(local.packedSize) + "/" + std::to_string(local.size) + " against "
                      + std::to_string(record.packedSize) + "/" + std::to_string(record.size) + ")"};
    checkEmptyEntry(bytes, record, dataAt);
    return next;
}

// Whether a file that does not begin with an entry is a zip archive behind a prefix (a
// program that unpacks it): its end record places a central directory that begins with
// a directory record. A file that merely ends in bytes like an end record is none.
bool isZipBehindPrefix(int fd, uint64_t endAt)
{
    try {
        const CentralDirectory directory = locateCentralDirectory(fd, endAt);
        std::array<uint8_t, 4> first {};
        return directory.entries > 0 && ReadBytesAt(fd, directory.start, first.data(), first.size())
            && LittleEndianNumber(first.data(), 4) == kZipCentralSignature;
    } catch (const ZipRefusal&) {
        return false;
    }
}

// The entries must follow one another from first to the directory with nothing between
// them, each as its record describes it, so the reader sees what the directory lists
// and nothing else. shift is what the prefix adds to the records' offsets when they
// were written for the archive alone.
void checkEntries(int fd, std::vector<ZipEntryFacts>& records, const CentralDirectory& directory, uint64_t first, uint64_t shift)
{
    const auto byOffset = [](const ZipEntryFacts& a, const ZipEntryFacts& b) { return a.offset < b.offset; };
    if (!std::is_sorted(records.begin(), records.end(), byOffset))
        std::stable_sort(records.begin(), records.end(), byOffset);
    ForwardReader bytes(fd, directory.start);
    uint64_t at = first;
    for (const ZipEntryFacts& record : records) {
        if (record.offset > UINT64_MAX - shift || record.offset + shift != at)
            throw ZipRefusal{quotedEntry(record.name) + ": the central directory places it at byte "
                          + std::to_string(record.offset) + ", where the archive holds the next entry at byte "
                          + std::to_string(at - shift)};
        at = checkLocalEntry(bytes, record, at, directory.start);
    }
    if (at != directory.start)
        throw ZipRefusal{"the archive holds " + std::to_string(directory.start - at)
                      + " bytes between its last entry and its central directory that no record describes"};
}

} // namespace

bool HoldsZipArchive(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return false;
    const std::optional<uint64_t> endAt = findEndRecord(fd, static_cast<uint64_t>(status.st_size));
    return endAt && isZipBehindPrefix(fd, *endAt);
}

std::optional<ZipProblem> ZipDirectoryRefusal(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    const uint64_t fileSize = static_cast<uint64_t>(status.st_size);
    std::array<uint8_t, 4> start {};
    const bool beginsWithEntry
        = ReadBytesAt(fd, 0, start.data(), start.size()) && LittleEndianNumber(start.data(), 4) == kZipLocalSignature;
    try {
        const std::optional<uint64_t> endAt = findEndRecord(fd, fileSize);
        if (!endAt) {
            if (beginsWithEntry)
                return ZipProblem{"the archive ends before its central directory: it was cut short"};
            return std::nullopt;
        }
        if (!beginsWithEntry && !isZipBehindPrefix(fd, *endAt))
            return std::nullopt;
        const CentralDirectory directory = locateCentralDirectory(fd, *endAt);
        std::vector<uint8_t> directoryBytes;
        std::vector<ZipEntryFacts> records = readDirectoryRecords(fd, directory, directoryBytes);
        const auto placedWrong = [&directory] {
            return ZipRefusal{"the archive's central directory lies at byte " + std::to_string(directory.start)
                + ", not where its end record places it (byte " + std::to_string(directory.declaredStart) + ")"};
        };
        if (beginsWithEntry) {
            // Its first entry at the start, as a reader going through the file meets it.
            checkEntries(fd, records, directory, 0, 0);
            if (directory.declaredStart != directory.start)
                throw placedWrong();
            return std::nullopt;
        }
        // Behind a prefix the records count either from the start of the file or, as
        // when the archive was written alone and the program put in front of it
        // afterwards, from the end of the prefix: where the directory lies tells which.
        if (directory.declaredStart > directory.start)
            throw placedWrong();
        const uint64_t shift = directory.start - directory.declaredStart;
        const auto byOffset = [](const ZipEntryFacts& a, const ZipEntryFacts& b) { return a.offset < b.offset; };
        const uint64_t lowest = std::min_element(records.begin(), records.end(), byOffset)->offset;
        const uint64_t first = lowest > directory.start - shift ? directory.start : lowest + shift;
        checkEntries(fd, records, directory, first, shift);
    } catch (const ZipRefusal& refused) {
        return ZipProblem{refused.why, refused.damagedData};
    }
    return std::nullopt;
}

} // namespace tarn::archive
