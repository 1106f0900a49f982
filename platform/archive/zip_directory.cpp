#include "platform/archive/zip_directory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace tarn::archive {

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kDescriptorSignature = 0x08074b50;
constexpr size_t kEndSize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr size_t kLongestComment = 0xFFFF;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint16_t kSizesAfterData = 0x0008;
// Directories beyond this are not read into memory: no setup's media holds one.
constexpr uint64_t kDirectoryLimit = 64ull << 20;

struct Refused {
    std::string why;
};

uint64_t littleEndian(const uint8_t* bytes, size_t length)
{
    uint64_t value = 0;
    for (size_t i = length; i-- > 0;)
        value = value << 8 | bytes[i];
    return value;
}

bool readAt(int fd, uint64_t offset, uint8_t* into, size_t length)
{
    while (length > 0) {
        const ssize_t got = ::pread(fd, into, length, static_cast<off_t>(offset));
        if (got <= 0)
            return false;
        into += got;
        offset += static_cast<uint64_t>(got);
        length -= static_cast<size_t>(got);
    }
    return true;
}

std::string hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%08llx", static_cast<unsigned long long>(value));
    return text;
}

// What a directory record or a local header says of one entry.
struct EntryFacts {
    std::string name;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t packedSize = 0;
    uint64_t size = 0;
    uint64_t offset = 0; // of the local header; directory records only
    bool zip64 = false;
};

// The zip64 extra field's values replace those of the fixed fields that hold all ones,
// in the order size, packed size, offset.
void applyZip64(const uint8_t* extra, size_t length, EntryFacts& facts, bool withOffset, bool localHeader)
{
    for (size_t at = 0; at + 4 <= length;) {
        const uint16_t id = static_cast<uint16_t>(littleEndian(extra + at, 2));
        const size_t size = static_cast<size_t>(littleEndian(extra + at + 2, 2));
        if (at + 4 + size > length)
            return;
        if (id == kZip64ExtraId) {
            facts.zip64 = true;
            const uint8_t* value = extra + at + 4;
            size_t left = size;
            const auto take = [&](uint64_t& field) {
                if (left < 8)
                    return;
                field = littleEndian(value, 8);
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
            return;
        }
        at += 4 + size;
    }
}

std::string quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

// The central directory: where it lies and how many records it holds.
struct Directory {
    uint64_t start = 0;   // where it lies in the file
    uint64_t size = 0;
    uint64_t entries = 0;
    uint64_t declaredStart = 0; // where the end record places it
};

std::optional<uint64_t> findEnd(int fd, uint64_t fileSize)
{
    const uint64_t window = std::min<uint64_t>(fileSize, kEndSize + kLongestComment);
    if (window < kEndSize)
        return std::nullopt;
    std::vector<uint8_t> tail(static_cast<size_t>(window));
    if (!readAt(fd, fileSize - window, tail.data(), tail.size()))
        return std::nullopt;
    for (size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
        if (littleEndian(tail.data() + at, 4) != kEndSignature)
            continue;
        // The record's comment runs to the end of the file.
        if (at + kEndSize + littleEndian(tail.data() + at + 20, 2) <= tail.size())
            return fileSize - window + at;
    }
    return std::nullopt;
}

Directory locateDirectory(int fd, uint64_t endAt)
{
    std::array<uint8_t, kEndSize> end {};
    if (!readAt(fd, endAt, end.data(), end.size()))
        throw Refused{"the archive's end record cannot be read"};
    Directory directory;
    directory.entries = littleEndian(end.data() + 10, 2);
    directory.size = littleEndian(end.data() + 12, 4);
    uint64_t declaredStart = littleEndian(end.data() + 16, 4);
    uint64_t recordsEnd = endAt;
    // Disk numbers of all ones are kept in the zip64 end record.
    const auto onOtherDisk = [](uint64_t disk, uint64_t allOnes) { return disk != 0 && disk != allOnes; };
    if (onOtherDisk(littleEndian(end.data() + 4, 2), 0xFFFF) || onOtherDisk(littleEndian(end.data() + 6, 2), 0xFFFF))
        throw Refused{"the archive spans several disks"};
    std::array<uint8_t, kZip64LocatorSize> locator {};
    if (endAt >= kZip64LocatorSize && readAt(fd, endAt - kZip64LocatorSize, locator.data(), locator.size())
        && littleEndian(locator.data(), 4) == kZip64LocatorSignature) {
        // The zip64 end record lies just before its locator (its declared place does
        // not count a program in front of the archive).
        const uint64_t locatorAt = endAt - kZip64LocatorSize;
        if (locatorAt < kZip64EndSize)
            throw Refused{"the archive's zip64 end record is missing"};
        std::array<uint8_t, kZip64EndSize> end64 {};
        const uint64_t end64At = locatorAt - kZip64EndSize;
        if (!readAt(fd, end64At, end64.data(), end64.size()) || littleEndian(end64.data(), 4) != kZip64EndSignature)
            throw Refused{"the archive's zip64 end record is missing"};
        if (littleEndian(end64.data() + 16, 4) != 0 || littleEndian(end64.data() + 20, 4) != 0)
            throw Refused{"the archive spans several disks"};
        directory.entries = littleEndian(end64.data() + 32, 8);
        directory.size = littleEndian(end64.data() + 40, 8);
        declaredStart = littleEndian(end64.data() + 48, 8);
        recordsEnd = end64At;
    }
    if (directory.size > recordsEnd)
        throw Refused{"the archive's central directory is larger than the file"};
    directory.start = recordsEnd - directory.size;
    directory.declaredStart = declaredStart;
    if (directory.size > kDirectoryLimit)
        throw Refused{"the archive's central directory is larger than " + std::to_string(kDirectoryLimit) + " bytes"};
    return directory;
}

std::vector<EntryFacts> readRecords(int fd, const Directory& directory)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(directory.size));
    if (!readAt(fd, directory.start, bytes.data(), bytes.size()))
        throw Refused{"the archive's central directory cannot be read"};
    std::vector<EntryFacts> records;
    size_t at = 0;
    while (at + kCentralSize <= bytes.size() && littleEndian(bytes.data() + at, 4) == kCentralSignature) {
        const uint8_t* record = bytes.data() + at;
        const size_t nameLength = static_cast<size_t>(littleEndian(record + 28, 2));
        const size_t extraLength = static_cast<size_t>(littleEndian(record + 30, 2));
        const size_t commentLength = static_cast<size_t>(littleEndian(record + 32, 2));
        if (at + kCentralSize + nameLength + extraLength + commentLength > bytes.size())
            break;
        EntryFacts facts;
        facts.flags = static_cast<uint16_t>(littleEndian(record + 8, 2));
        facts.method = static_cast<uint16_t>(littleEndian(record + 10, 2));
        facts.crc = static_cast<uint32_t>(littleEndian(record + 16, 4));
        facts.packedSize = littleEndian(record + 20, 4);
        facts.size = littleEndian(record + 24, 4);
        facts.offset = littleEndian(record + 42, 4);
        facts.name.assign(reinterpret_cast<const char*>(record + kCentralSize), nameLength);
        applyZip64(record + kCentralSize + nameLength, extraLength, facts, true, false);
        records.push_back(std::move(facts));
        at += kCentralSize + nameLength + extraLength + commentLength;
    }
    if (at != bytes.size() || records.size() != directory.entries)
        throw Refused{"the archive's central directory is damaged: it does not hold the "
                      + std::to_string(directory.entries) + " records its end record counts"};
    return records;
}

// The entry's local header at its place, and where the next entry must begin.
uint64_t checkEntry(int fd, const EntryFacts& record, uint64_t at, uint64_t directoryStart)
{
    std::array<uint8_t, kLocalSize> header {};
    if (at + kLocalSize > directoryStart || !readAt(fd, at, header.data(), header.size())
        || littleEndian(header.data(), 4) != kLocalSignature)
        throw Refused{quoted(record.name) + ": the central directory places it where the archive holds no entry"};
    EntryFacts local;
    local.flags = static_cast<uint16_t>(littleEndian(header.data() + 6, 2));
    local.method = static_cast<uint16_t>(littleEndian(header.data() + 8, 2));
    local.crc = static_cast<uint32_t>(littleEndian(header.data() + 14, 4));
    local.packedSize = littleEndian(header.data() + 18, 4);
    local.size = littleEndian(header.data() + 22, 4);
    const uint64_t nameLength = littleEndian(header.data() + 26, 2);
    const uint64_t extraLength = littleEndian(header.data() + 28, 2);
    const uint64_t dataAt = at + kLocalSize + nameLength + extraLength;
    if (dataAt > directoryStart)
        throw Refused{quoted(record.name) + ": its local header runs into the central directory"};
    std::vector<uint8_t> variable(static_cast<size_t>(nameLength + extraLength));
    if (!readAt(fd, at + kLocalSize, variable.data(), variable.size()))
        throw Refused{quoted(record.name) + ": its local header cannot be read"};
    local.name.assign(reinterpret_cast<const char*>(variable.data()), static_cast<size_t>(nameLength));
    applyZip64(variable.data() + nameLength, static_cast<size_t>(extraLength), local, false, true);

    const std::string disagrees = quoted(record.name) + ": its local header disagrees with the central directory (";
    if (local.name != record.name)
        throw Refused{disagrees + "name " + quoted(local.name) + ")"};
    if (local.method != record.method)
        throw Refused{disagrees + "method " + std::to_string(local.method) + " against " + std::to_string(record.method) + ")"};
    if (record.packedSize > directoryStart - dataAt)
        throw Refused{quoted(record.name) + ": its data runs into the central directory"};
    uint64_t next = dataAt + record.packedSize;
    if (local.flags & kSizesAfterData) {
        // The sizes and checksum follow the data, with or without a signature of their
        // own; zip64 entries keep 8-byte sizes there.
        std::array<uint8_t, 24> descriptor {};
        const size_t sizeBytes = local.zip64 ? 8 : 4;
        const size_t available = static_cast<size_t>(std::min<uint64_t>(descriptor.size(), directoryStart - next));
        if (!readAt(fd, next, descriptor.data(), available))
            throw Refused{quoted(record.name) + ": its data descriptor cannot be read"};
        const bool withSignature = available >= 4 && littleEndian(descriptor.data(), 4) == kDescriptorSignature;
        const size_t descriptorSize = (withSignature ? 4 : 0) + 4 + 2 * sizeBytes;
        if (descriptorSize > available)
            throw Refused{quoted(record.name) + ": its data descriptor runs into the central directory"};
        const uint8_t* values = descriptor.data() + (withSignature ? 4 : 0);
        local.crc = static_cast<uint32_t>(littleEndian(values, 4));
        local.packedSize = littleEndian(values + 4, sizeBytes);
        local.size = littleEndian(values + 4 + sizeBytes, sizeBytes);
        next += descriptorSize;
    }
    if (local.crc != record.crc)
        throw Refused{disagrees + "CRC " + hex(local.crc) + " against " + hex(record.crc) + ")"};
    if (local.packedSize != record.packedSize || local.size != record.size)
        throw Refused{disagrees + "sizes " + std::to_string(local.packedSize) + "/" + std::to_string(local.size) + " against "
                      + std::to_string(record.packedSize) + "/" + std::to_string(record.size) + ")"};
    return next;
}

} // namespace

std::optional<std::string> ZipDirectoryRefusal(int fd)
{
    struct stat status {};
    std::array<uint8_t, 4> start {};
    if (::fstat(fd, &status) != 0 || !readAt(fd, 0, start.data(), start.size())
        || littleEndian(start.data(), 4) != kLocalSignature)
        return std::nullopt;
    const uint64_t fileSize = static_cast<uint64_t>(status.st_size);
    try {
        const std::optional<uint64_t> endAt = findEnd(fd, fileSize);
        if (!endAt)
            return "the archive ends before its central directory: it was cut short";
        const Directory directory = locateDirectory(fd, *endAt);
        std::vector<EntryFacts> records = readRecords(fd, directory);
        std::stable_sort(records.begin(), records.end(),
            [](const EntryFacts& a, const EntryFacts& b) { return a.offset < b.offset; });
        // The reader meets the entries one after the other from the start of the file:
        // each record's entry must be the next one, so the reader sees what the directory
        // lists and nothing else.
        uint64_t at = 0;
        for (const EntryFacts& record : records) {
            if (record.offset != at)
                throw Refused{quoted(record.name) + ": the central directory places it at byte "
                              + std::to_string(record.offset) + ", where the archive holds the next entry at byte "
                              + std::to_string(at)};
            at = checkEntry(fd, record, at, directory.start);
        }
        if (at != directory.start)
            throw Refused{"the archive holds " + std::to_string(directory.start - at)
                          + " bytes between its last entry and its central directory that no record describes"};
        if (directory.declaredStart != directory.start)
            throw Refused{"the archive's central directory lies at byte " + std::to_string(directory.start)
                          + ", not where its end record places it (byte " + std::to_string(directory.declaredStart) + ")"};
    } catch (const Refused& refused) {
        return refused.why;
    }
    return std::nullopt;
}

} // namespace tarn::archive
