#include "platform/archive/seven_zip_header.h"

#include "platform/archive/archive_bytes.h"

#include <lzma.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace tarn::archive {

namespace {

constexpr std::array<uint8_t, 6> kSignature{'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr size_t kSignatureHeaderSize = 32;
// How much of a program is searched at a time for an archive behind it.
constexpr size_t kSelfExtractorSearchBlock = 1 << 20;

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
    kEmptyStream = 0x0E,
    kEncodedHeader = 0x17,
};

// Why a walk stopped: the text is the refusal.
struct Refused {
    std::string why;
};

// The header does not read as this walk reads it. Within the limits up to where it
// stopped: the reader, which goes through it the same way, finds the damage and says
// what it is in its own words.
struct Unreadable {
};

Unreadable unreadableHeader()
{
    return Unreadable {};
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
        main_ = StreamsInfo {};
        files_ = 0;
        emptyStreams_.clear();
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
            main_ = streams();
            type = byte();
        }
        if (type == kFilesInfo) {
            files_ = count();
            for (uint8_t property = byte(); property != kEnd; property = byte()) {
                const uint64_t size = number();
                if (property != kEmptyStream) {
                    skip(size);
                    continue;
                }
                // One bit per file, the first in the high bit: set for a file without data.
                const std::vector<uint8_t> bits = bytes(size);
                if (bits.size() < (files_ + 7) / 8)
                    throw unreadableHeader();
                emptyStreams_.assign(static_cast<size_t>(files_), false);
                for (uint64_t i = 0; i < files_; ++i)
                    emptyStreams_[static_cast<size_t>(i)] = (bits[static_cast<size_t>(i / 8)] & (0x80u >> (i % 8))) != 0;
            }
            type = byte();
        }
        if (type != kEnd)
            throw unreadableHeader();
    }

    // The files of the plain header just walked whose folder's coder chain the reader
    // decodes wrongly.
    std::map<uint64_t, std::string> unreadableChains() const
    {
        std::map<uint64_t, std::string> chains;
        size_t folder = 0;
        uint64_t streamsLeft = main_.folders.empty() ? 0 : main_.folders[0].streams;
        for (uint64_t file = 0; file < files_; ++file) {
            if (file < emptyStreams_.size() && emptyStreams_[static_cast<size_t>(file)])
                continue;
            while (streamsLeft == 0 && folder + 1 < main_.folders.size())
                streamsLeft = main_.folders[++folder].streams;
            if (streamsLeft == 0)
                break;
            --streamsLeft;
            if (std::optional<std::string> chain = unreadableChain(main_.folders[folder]))
                chains.emplace(file, std::move(*chain));
        }
        return chains;
    }

private:
    static std::optional<std::string> unreadableChain(const Folder& f)
    {
        static const std::vector<uint8_t> lzma{0x03, 0x01, 0x01};
        static const std::vector<uint8_t> ppmd{0x03, 0x04, 0x01};
        static const std::vector<uint8_t> x86{0x03, 0x03, 0x01, 0x03};
        static const struct {
            std::vector<uint8_t> id;
            const char* name;
        } branchFilters[] = {
            {{0x03, 0x03, 0x05, 0x01}, "ARM"},
            {{0x03, 0x03, 0x07, 0x01}, "ARM Thumb"},
            {{0x03, 0x03, 0x08, 0x05}, "SPARC"},
            {{0x03, 0x03, 0x02, 0x05}, "PowerPC"},
            {{0x03, 0x03, 0x04, 0x01}, "IA-64"},
        };
        const auto has = [&f](const std::vector<uint8_t>& id) {
            return std::any_of(f.coders.begin(), f.coders.end(), [&id](const Coder& c) { return c.id == id; });
        };
        if (has(lzma)) {
            for (const auto& filter : branchFilters)
                if (has(filter.id))
                    return std::string(filter.name) + " before LZMA";
        }
        if (has(x86) && has(ppmd))
            return std::string("x86 BCJ before PPMd");
        return std::nullopt;
    }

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
    StreamsInfo main_;
    uint64_t files_ = 0;
    std::vector<bool> emptyStreams_;
};


// The packed header unpacked: LZMA or LZMA2, the methods archivers pack headers with.
std::vector<uint8_t> unpackHeader(const Coder& coder, const std::vector<uint8_t>& packed, uint64_t unpackedSize)
{
    lzma_options_lzma options {};
    lzma_filter filters[2] = {{LZMA_VLI_UNKNOWN, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    const std::vector<uint8_t> lzma1{0x03, 0x01, 0x01};
    const std::vector<uint8_t> lzma2{0x21};
    if (coder.id == lzma1 && coder.properties.size() == 5) {
        filters[0].id = LZMA_FILTER_LZMA1;
        options.dict_size = static_cast<uint32_t>(LittleEndianNumber(coder.properties.data() + 1, 4));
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

// Whether a 7z start header begins at bytes (kSignatureHeaderSize of them): the
// signature, a version the format knows, and the checksum of what follows agreeing.
bool isStartHeader(const uint8_t* bytes)
{
    return std::equal(kSignature.begin(), kSignature.end(), bytes) && bytes[6] == 0
        && LittleEndianNumber(bytes + 8, 4) == lzma_crc32(bytes + 12, kSignatureHeaderSize - 12, 0);
}

// A program with a 7z archive behind it (a self-extractor), however large the program
// and whatever lies between its image and the archive: the whole file is searched for
// a start header. The checksum tells an archive from the signature's bytes that a
// program holds as data (7-Zip's own programs do).
bool isSelfExtractor(int fd, const std::array<uint8_t, kSignatureHeaderSize>& start, uint64_t fileSize)
{
    const bool elf = start[0] == 0x7F && start[1] == 'E' && start[2] == 'L' && start[3] == 'F';
    if (!(start[0] == 'M' && start[1] == 'Z') && !elf)
        return false;
    const std::boyer_moore_horspool_searcher signature(kSignature.begin(), kSignature.end());
    // Each block repeats the end of the one before, so a header across their border is
    // found whole in the second.
    std::vector<uint8_t> block(kSelfExtractorSearchBlock + kSignatureHeaderSize - 1);
    // A whole zip behind a program never comes here: it is read as that zip.
    for (uint64_t at = 0; at < fileSize;) {
        const size_t length = static_cast<size_t>(std::min<uint64_t>(block.size(), fileSize - at));
        if (!ReadBytesAt(fd, at, block.data(), length))
            return false;
        const auto end = block.begin() + static_cast<std::ptrdiff_t>(length);
        for (auto found = std::search(block.begin(), end, signature); found != end;
             found = std::search(found + 1, end, signature)) {
            if (end - found >= static_cast<std::ptrdiff_t>(kSignatureHeaderSize) && isStartHeader(&*found))
                return true;
        }
        if (length < block.size())
            break;
        at += length - (kSignatureHeaderSize - 1);
    }
    return false;
}

} // namespace

bool IsSevenZipArchive(int fd)
{
    std::array<uint8_t, kSignature.size()> start {};
    return ReadBytesAt(fd, 0, start.data(), start.size()) && start == kSignature;
}

namespace {

// The header's refusal, with the files packed with a chain the reader decodes wrongly
// added to check.
std::optional<std::string> checkSevenZipHeaderBytes(int fd, SevenZipHeaderCheck& check)
{
    struct stat status {};
    std::array<uint8_t, kSignatureHeaderSize> start {};
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    const uint64_t fileSize = static_cast<uint64_t>(status.st_size);
    if (!ReadBytesAt(fd, 0, start.data(), std::min<uint64_t>(start.size(), fileSize)))
        return std::nullopt;
    if (!std::equal(kSignature.begin(), kSignature.end(), start.begin())) {
        if (isSelfExtractor(fd, start, fileSize))
            return "a 7z archive behind a program (a self-extractor) is not read";
        return std::nullopt;
    }
    // A start header whose own checksum fails says nothing true of where the header is
    // or how large: one damaged to declare no header at all would read as empty.
    if (fileSize >= kSignatureHeaderSize && !isStartHeader(start.data()))
        return std::string("the archive's start header is damaged: its checksum does not match");
    // What an interrupted copy leaves: the header, written last, is missing or cut.
    const uint64_t offset = LittleEndianNumber(start.data() + 12, 8);
    const uint64_t declared = LittleEndianNumber(start.data() + 20, 8);
    const uint64_t held = fileSize < kSignatureHeaderSize ? 0 : fileSize - kSignatureHeaderSize;
    if (fileSize < kSignatureHeaderSize || offset > held || declared > held - offset)
        return "the archive ends before its header: it was cut short after " + std::to_string(fileSize) + " bytes"
            + (fileSize < kSignatureHeaderSize || declared > UINT64_MAX - kSignatureHeaderSize
                      || offset > UINT64_MAX - kSignatureHeaderSize - declared
                    ? std::string()
                    : " of the " + std::to_string(kSignatureHeaderSize + offset + declared) + " it declares");
    const uint64_t size = declared;
    if (size > kSevenZipHeaderLimit)
        return "the archive's header is larger than " + std::to_string(kSevenZipHeaderLimit) + " bytes";
    std::vector<uint8_t> header(static_cast<size_t>(size));
    if (!ReadBytesAt(fd, kSignatureHeaderSize + offset, header.data(), header.size()))
        return std::nullopt;
    if (header.empty())
        return std::nullopt;
    try {
        HeaderWalk walk(header.data(), header.size());
        const uint8_t type = walk.byte();
        if (type == kHeader) {
            walk.header();
            check.unreadableChains = walk.unreadableChains();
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
            return "the archive ends before its header: its packed header lies beyond the end of the file";
        std::vector<uint8_t> bytes(static_cast<size_t>(packedSize));
        if (!ReadBytesAt(fd, kSignatureHeaderSize + packed.packPosition, bytes.data(), bytes.size()))
            return std::nullopt;
        const std::vector<uint8_t> unpacked = unpackHeader(packed.folders[0].coders[0], bytes, unpackedSize);
        HeaderWalk inner(unpacked.data(), unpacked.size());
        if (inner.byte() != kHeader)
            throw unreadableHeader();
        inner.header();
        check.unreadableChains = inner.unreadableChains();
    } catch (const Refused& refused) {
        return refused.why;
    } catch (const Unreadable&) {
        check.unreadableChains.clear();
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

SevenZipHeaderCheck CheckSevenZipHeader(int fd)
{
    SevenZipHeaderCheck check;
    check.refusal = checkSevenZipHeaderBytes(fd, check);
    if (check.refusal)
        check.unreadableChains.clear();
    return check;
}

} // namespace tarn::archive
