#include "platform/archive/seven_zip_header.h"

#include <lzma.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace tarn::archive {

namespace {

constexpr std::array<uint8_t, 6> kSignature{'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr size_t kSignatureHeaderSize = 32;
// How far into a program the reader looks for an archive behind it.
constexpr size_t kSelfExtractorWindow = 0x60000 + kSignatureHeaderSize;

// The property ids of the header's structure.
enum : uint8_t {
    kEnd = 0x00,
    kHeader = 0x01,
    kArchiveProperties = 0x02,
    kAdditionalStreamsInfo = 0x03,
    kMainStreamsInfo = 0x04,
    kFilesInfo = 0x05,
    kPackInfo = 0x06,
    kUnpackInfo = 0x07,
    kSubStreamsInfo = 0x08,
    kSize = 0x09,
    kCrc = 0x0A,
    kFolder = 0x0B,
    kCodersUnpackSize = 0x0C,
    kNumUnpackStream = 0x0D,
    kEncodedHeader = 0x17,
};

// Why a walk stopped: the text is the refusal.
struct Refused {
    std::string why;
};

Refused unreadableHeader()
{
    return Refused{"the archive's header is damaged"};
}

struct Coder {
    std::vector<uint8_t> id;
    std::vector<uint8_t> properties;
};

struct Folder {
    std::vector<Coder> coders;
    std::vector<uint64_t> unpackSizes; // one per coder output
    uint64_t streams = 1;              // files' streams in it
    bool crcKnown = false;
};

struct StreamsInfo {
    uint64_t packPosition = 0;
    std::vector<uint64_t> packSizes;
    std::vector<Folder> folders;
};

// Walks the header's bytes, counting what it declares, without making room for any
// of it beyond what the bytes themselves hold.
class HeaderWalk {
public:
    HeaderWalk(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t byte()
    {
        if (at_ >= size_)
            throw unreadableHeader();
        return data_[at_++];
    }

    // The format's variable-length number: the leading one bits of the first byte say
    // how many bytes follow.
    uint64_t number()
    {
        const uint8_t first = byte();
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i) {
            const uint8_t mask = static_cast<uint8_t>(0x80u >> i);
            if ((first & mask) == 0)
                return value | (static_cast<uint64_t>(first & (mask - 1)) << (8 * i));
            value |= static_cast<uint64_t>(byte()) << (8 * i);
        }
        return value;
    }

    // A number of things the reader makes room for.
    uint64_t count()
    {
        const uint64_t n = number();
        if (n > kSevenZipItemLimit || items_ + n > kSevenZipItemLimit)
            throw Refused{"the archive's header declares more than " + std::to_string(kSevenZipItemLimit)
                          + " folders, streams and files"};
        items_ += n;
        return n;
    }

    void skip(uint64_t n)
    {
        if (n > size_ - at_)
            throw unreadableHeader();
        at_ += static_cast<size_t>(n);
    }

    std::vector<uint8_t> bytes(uint64_t n)
    {
        const size_t from = at_;
        skip(n);
        return std::vector<uint8_t>(data_ + from, data_ + at_);
    }

    // Which of n checksums are present; the checksums themselves are skipped.
    std::vector<bool> digests(uint64_t n)
    {
        std::vector<bool> defined(static_cast<size_t>(n), true);
        if (byte() == 0) {
            uint8_t bits = 0;
            for (uint64_t i = 0; i < n; ++i) {
                if (i % 8 == 0)
                    bits = byte();
                defined[static_cast<size_t>(i)] = (bits & (0x80u >> (i % 8))) != 0;
            }
        }
        skip(4 * static_cast<uint64_t>(std::count(defined.begin(), defined.end(), true)));
        return defined;
    }

    StreamsInfo streams()
    {
        StreamsInfo info;
        uint8_t type = byte();
        if (type == kPackInfo) {
            packInfo(info);
            type = byte();
        }
        if (type == kUnpackInfo) {
            unpackInfo(info);
            type = byte();
        }
        if (type == kSubStreamsInfo) {
            subStreamsInfo(info);
            type = byte();
        }
        if (type != kEnd)
            throw unreadableHeader();
        return info;
    }

    // The plain header, after its kHeader byte.
    void header()
    {
        uint8_t type = byte();
        if (type == kArchiveProperties) {
            while (byte() != kEnd)
                skip(number());
            type = byte();
        }
        if (type == kAdditionalStreamsInfo) {
            streams();
            type = byte();
        }
        if (type == kMainStreamsInfo) {
            streams();
            type = byte();
        }
        if (type == kFilesInfo) {
            count();
            while (byte() != kEnd)
                skip(number());
            type = byte();
        }
        if (type != kEnd)
            throw unreadableHeader();
    }

private:
    void packInfo(StreamsInfo& info)
    {
        info.packPosition = number();
        const uint64_t packStreams = count();
        for (uint8_t type = byte(); type != kEnd; type = byte()) {
            if (type == kSize) {
                for (uint64_t i = 0; i < packStreams; ++i)
                    info.packSizes.push_back(number());
            } else if (type == kCrc) {
                digests(packStreams);
            } else {
                throw unreadableHeader();
            }
        }
    }

    void folder(Folder& f)
    {
        const uint64_t coders = count();
        uint64_t inputs = 0;
        uint64_t outputs = 0;
        for (uint64_t i = 0; i < coders; ++i) {
            const uint8_t flags = byte();
            if (flags & 0x80) // alternative methods: never written by any archiver
                throw unreadableHeader();
            Coder coder;
            coder.id = bytes(flags & 0x0F);
            if (flags & 0x10) {
                inputs += count();
                outputs += count();
            } else {
                inputs += 1;
                outputs += 1;
            }
            if (flags & 0x20)
                coder.properties = bytes(number());
            f.coders.push_back(std::move(coder));
        }
        if (outputs == 0 || inputs + 1 < outputs)
            throw unreadableHeader();
        for (uint64_t pair = 0; pair + 1 < outputs; ++pair) {
            number();
            number();
        }
        const uint64_t packed = inputs - (outputs - 1);
        if (packed > 1)
            for (uint64_t i = 0; i < packed; ++i)
                number();
        f.unpackSizes.resize(static_cast<size_t>(outputs));
    }

    void unpackInfo(StreamsInfo& info)
    {
        if (byte() != kFolder)
            throw unreadableHeader();
        const uint64_t folders = count();
        if (byte() != 0) // folders kept elsewhere in the file: no archiver writes them
            throw unreadableHeader();
        // One at a time: room only for the folders the bytes really describe.
        for (uint64_t i = 0; i < folders; ++i) {
            info.folders.emplace_back();
            folder(info.folders.back());
        }
        if (byte() != kCodersUnpackSize)
            throw unreadableHeader();
        for (Folder& f : info.folders)
            for (uint64_t& size : f.unpackSizes)
                size = number();
        for (uint8_t type = byte(); type != kEnd; type = byte()) {
            if (type != kCrc)
                throw unreadableHeader();
            const std::vector<bool> known = digests(info.folders.size());
            for (size_t i = 0; i < known.size(); ++i)
                info.folders[i].crcKnown = known[i];
        }
    }

    void subStreamsInfo(StreamsInfo& info)
    {
        uint8_t type = byte();
        if (type == kNumUnpackStream) {
            for (Folder& f : info.folders)
                f.streams = count();
            type = byte();
        }
        if (type == kSize) {
            for (const Folder& f : info.folders)
                for (uint64_t i = 1; i < f.streams; ++i)
                    number();
            type = byte();
        }
        uint64_t unknown = 0;
        for (const Folder& f : info.folders)
            unknown += f.streams == 1 && f.crcKnown ? 0 : f.streams;
        for (; type != kEnd; type = byte()) {
            if (type != kCrc)
                throw unreadableHeader();
            digests(unknown);
        }
    }

    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    uint64_t items_ = 0;
};

uint64_t littleEndian(const uint8_t* bytes, int length)
{
    uint64_t value = 0;
    for (int i = length - 1; i >= 0; --i)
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

// The packed header unpacked: LZMA or LZMA2, the methods archivers pack headers with.
std::vector<uint8_t> unpackHeader(const Coder& coder, const std::vector<uint8_t>& packed, uint64_t unpackedSize)
{
    lzma_options_lzma options {};
    lzma_filter filters[2] = {{LZMA_VLI_UNKNOWN, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    const std::vector<uint8_t> lzma1{0x03, 0x01, 0x01};
    const std::vector<uint8_t> lzma2{0x21};
    if (coder.id == lzma1 && coder.properties.size() == 5) {
        filters[0].id = LZMA_FILTER_LZMA1;
        options.dict_size = static_cast<uint32_t>(littleEndian(coder.properties.data() + 1, 4));
        uint8_t p = coder.properties[0];
        if (p >= 9 * 5 * 5)
            throw unreadableHeader();
        options.lc = p % 9;
        p /= 9;
        options.lp = p % 5;
        options.pb = p / 5;
    } else if (coder.id == lzma2 && coder.properties.size() == 1 && coder.properties[0] <= 40) {
        filters[0].id = LZMA_FILTER_LZMA2;
        const uint8_t d = coder.properties[0];
        options.dict_size = d == 40 ? UINT32_MAX : (2u | (d & 1u)) << (d / 2 + 11);
    } else {
        throw Refused{"the archive's header is packed with a method other than LZMA or LZMA2"};
    }
    // The window need not be larger than what it unpacks: a header that declares a
    // huge one takes no more memory than its own size.
    options.dict_size = static_cast<uint32_t>(
        std::clamp<uint64_t>(unpackedSize, LZMA_DICT_SIZE_MIN, std::max<uint64_t>(options.dict_size, LZMA_DICT_SIZE_MIN)));
    filters[0].options = &options;

    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&stream, filters) != LZMA_OK)
        throw unreadableHeader();
    std::vector<uint8_t> unpacked(static_cast<size_t>(unpackedSize));
    stream.next_in = packed.data();
    stream.avail_in = packed.size();
    stream.next_out = unpacked.data();
    stream.avail_out = unpacked.size();
    lzma_ret status = LZMA_OK;
    while (status == LZMA_OK && stream.avail_out > 0 && stream.avail_in > 0)
        status = lzma_code(&stream, LZMA_RUN);
    if (status == LZMA_OK && stream.avail_out > 0)
        status = lzma_code(&stream, LZMA_FINISH);
    const bool whole = stream.avail_out == 0 && (status == LZMA_OK || status == LZMA_STREAM_END);
    lzma_end(&stream);
    if (!whole)
        throw unreadableHeader();
    return unpacked;
}

// A program with a 7z archive behind it (a self-extractor), which the reader looks for
// in the program's first few hundred kilobytes.
bool isSelfExtractor(int fd, const std::array<uint8_t, kSignatureHeaderSize>& start)
{
    if (!(start[0] == 'M' && start[1] == 'Z') && !(start[0] == 0x7F && start[1] == 'E' && start[2] == 'L' && start[3] == 'F'))
        return false;
    std::vector<uint8_t> head(kSelfExtractorWindow);
    const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
    return got > 0 && std::search(head.begin(), head.begin() + got, kSignature.begin(), kSignature.end()) != head.begin() + got;
}

} // namespace

bool IsSevenZipArchive(int fd)
{
    std::array<uint8_t, kSignature.size()> start {};
    return readAt(fd, 0, start.data(), start.size()) && start == kSignature;
}

std::optional<std::string> SevenZipHeaderRefusal(int fd)
{
    struct stat status {};
    std::array<uint8_t, kSignatureHeaderSize> start {};
    if (::fstat(fd, &status) != 0 || !readAt(fd, 0, start.data(), start.size()))
        return std::nullopt;
    if (!std::equal(kSignature.begin(), kSignature.end(), start.begin())) {
        if (isSelfExtractor(fd, start))
            return "a 7z archive behind a program (a self-extractor) is not read";
        return std::nullopt;
    }
    const uint64_t fileSize = static_cast<uint64_t>(status.st_size);
    const uint64_t offset = littleEndian(start.data() + 12, 8);
    // A header that starts past the file is the reader's to report as cut short. Its
    // stated size is no bound: the reader reads it byte by byte, as far as the file goes.
    if (offset > fileSize - kSignatureHeaderSize)
        return std::nullopt;
    const uint64_t size = std::min(littleEndian(start.data() + 20, 8), fileSize - kSignatureHeaderSize - offset);
    if (size > kSevenZipHeaderLimit)
        return "the archive's header is larger than " + std::to_string(kSevenZipHeaderLimit) + " bytes";
    std::vector<uint8_t> header(static_cast<size_t>(size));
    if (!readAt(fd, kSignatureHeaderSize + offset, header.data(), header.size()))
        return std::nullopt;
    if (header.empty())
        return std::nullopt;
    try {
        HeaderWalk walk(header.data(), header.size());
        const uint8_t type = walk.byte();
        if (type == kHeader) {
            walk.header();
            return std::nullopt;
        }
        if (type != kEncodedHeader)
            throw unreadableHeader();
        const StreamsInfo packed = walk.streams();
        if (packed.folders.size() != 1 || packed.folders[0].coders.size() != 1 || packed.packSizes.empty())
            throw Refused{"the archive's header is packed with a method other than LZMA or LZMA2"};
        const uint64_t packedSize = packed.packSizes[0];
        const uint64_t unpackedSize = packed.folders[0].unpackSizes.at(0);
        if (packedSize > kSevenZipHeaderLimit || unpackedSize > kSevenZipHeaderLimit)
            return "the archive's header is larger than " + std::to_string(kSevenZipHeaderLimit) + " bytes";
        if (packed.packPosition > fileSize || packedSize > fileSize - std::min(fileSize, kSignatureHeaderSize + packed.packPosition))
            return std::nullopt;
        std::vector<uint8_t> bytes(static_cast<size_t>(packedSize));
        if (!readAt(fd, kSignatureHeaderSize + packed.packPosition, bytes.data(), bytes.size()))
            return std::nullopt;
        const std::vector<uint8_t> unpacked = unpackHeader(packed.folders[0].coders[0], bytes, unpackedSize);
        HeaderWalk inner(unpacked.data(), unpacked.size());
        if (inner.byte() != kHeader)
            throw unreadableHeader();
        inner.header();
    } catch (const Refused& refused) {
        return refused.why;
    }
    return std::nullopt;
}

} // namespace tarn::archive
