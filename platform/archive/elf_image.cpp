/*
 * Computes how far an ELF file's image reaches, reading header fields through a caller-given
 * ReadAt. The result is the largest end among the header, both header tables, every segment and
 * every section with file bytes. The Layout chosen by the class byte supplies the field offsets,
 * and FieldReader assembles each field in the file's byte order. Every offset-plus-length goes
 * through endWithin, so a range past the file's end or any failed read makes the whole result
 * empty rather than a partial size.
 */
#include "platform/archive/elf_image.h"

#include <algorithm>
#include <array>

namespace tarn::archive {

namespace {

// Accepted values of the identification bytes at index 4 (class) and index 5 (byte order).
constexpr uint8_t kClass32 = 1;
constexpr uint8_t kClass64 = 2;
constexpr uint8_t kLittleEndian = 1;
constexpr uint8_t kBigEndian = 2;
constexpr uint32_t kSectionWithoutBytes = 8; // SHT_NOBITS
constexpr uint32_t kManyProgramHeaders = 0xffff; // PN_XNUM: the count sits in section 0

// Field offsets and sizes of the two ELF classes.
struct Layout {
    // All members are byte offsets within their header except headerSize, wordSize,
    // programHeaderSize and sectionHeaderSize, which are sizes.
    size_t headerSize;
    size_t phoff, shoff, phentsize, phnum, shentsize, shnum;
    size_t wordSize; // of offsets and sizes
    size_t programHeaderSize, pOffset, pFileSize;
    size_t sectionHeaderSize, shType, shOffset, shSize, shInfo;
};

// Values in member order: header size and its six field offsets, word size, program header size
// and its two offsets, section header size and its four offsets.
constexpr Layout kLayout32 { 52, 0x1c, 0x20, 0x2a, 0x2c, 0x2e, 0x30, 4, 32, 0x04, 0x10, 40, 0x04, 0x10, 0x14, 0x1c };
constexpr Layout kLayout64 { 64, 0x20, 0x28, 0x36, 0x38, 0x3a, 0x3c, 8, 56, 0x08, 0x20, 64, 0x04, 0x18, 0x20, 0x2c };

// Holds a reference to the ReadAt, so it must not outlive the call it was made in.
class FieldReader {
public:
    FieldReader(const ReadAt& read, bool bigEndian)
        : read_(read)
        , bigEndian_(bigEndian)
    {
    }

    // Reads at most eight bytes and folds them into one number, first to last for big-endian and
    // last to first otherwise. Bytes 34 12 at size 2 give 0x1234 little-endian.
    std::optional<uint64_t> unsignedAt(uint64_t offset, size_t size) const
    {
        std::array<uint8_t, 8> bytes {};
        if (size > bytes.size() || !read_(offset, bytes.data(), size))
            return std::nullopt;
        uint64_t value = 0;
        for (size_t i = 0; i < size; ++i) {
            const size_t index = bigEndian_ ? i : size - 1 - i;
            value = (value << 8) | bytes[index];
        }
        return value;
    }

private:
    const ReadAt& read_;
    bool bigEndian_;
};

// offset + length, or empty when it passes the end of the file (or overflows).
std::optional<uint64_t> endWithin(uint64_t offset, uint64_t length, uint64_t fileSize)
{
    // Length is compared with the room left instead of being added first, so nothing wraps. Offset
    // 90, length 20 in a 100-byte file fails because 20 > 10.
    if (offset > fileSize || length > fileSize - offset)
        return std::nullopt;
    return offset + length;
}

} // namespace

std::optional<uint64_t> elfImageSize(const ReadAt& read, uint64_t fileSize)
{
    // Only the first seven identification bytes are checked: the magic, class, byte order and the
    // byte at index 6, which must be 1.
    std::array<uint8_t, 7> ident {};
    if (!read(0, ident.data(), ident.size()))
        return std::nullopt;
    if (ident[0] != 0x7f || ident[1] != 'E' || ident[2] != 'L' || ident[3] != 'F' || ident[6] != 1)
        return std::nullopt;
    if ((ident[4] != kClass32 && ident[4] != kClass64) || (ident[5] != kLittleEndian && ident[5] != kBigEndian))
        return std::nullopt;
    const Layout& layout = ident[4] == kClass64 ? kLayout64 : kLayout32;
    const FieldReader field(read, ident[5] == kBigEndian);

    // The image starts as the ELF header alone and is empty when the file is shorter than that
    // header.
    std::optional<uint64_t> imageEnd = endWithin(0, layout.headerSize, fileSize);
    const auto phoff = field.unsignedAt(layout.phoff, layout.wordSize);
    const auto shoff = field.unsignedAt(layout.shoff, layout.wordSize);
    const auto phentsize = field.unsignedAt(layout.phentsize, 2);
    auto phnum = field.unsignedAt(layout.phnum, 2);
    const auto shentsize = field.unsignedAt(layout.shentsize, 2);
    auto shnum = field.unsignedAt(layout.shnum, 2);
    if (!imageEnd || !phoff || !shoff || !phentsize || !phnum || !shentsize || !shnum)
        return std::nullopt;

    // Section 0 holds the real counts when they do not fit the header's fields.
    if (*shoff != 0) {
        // Section 0 must fit in the file before its fields are read as counts.
        if (*shentsize < layout.sectionHeaderSize || !endWithin(*shoff, *shentsize, fileSize))
            return std::nullopt;
        if (*shnum == 0)
            shnum = field.unsignedAt(*shoff + layout.shSize, layout.wordSize);
        if (*phnum == kManyProgramHeaders)
            phnum = field.unsignedAt(*shoff + layout.shInfo, 4);
        if (!shnum || !phnum)
            return std::nullopt;
    }

    if (*phnum > 0) {
        // Bounding the count by fileSize / entry size keeps the table size below fileSize, so the
        // product cannot overflow; 10 entries of 56 bytes need at least 560 bytes. The size check
        // above keeps the divisor nonzero.
        if (*phentsize < layout.programHeaderSize || *phnum > fileSize / *phentsize)
            return std::nullopt;
        const auto tableEnd = endWithin(*phoff, *phnum * *phentsize, fileSize);
        if (!tableEnd)
            return std::nullopt;
        imageEnd = std::max(*imageEnd, *tableEnd);
        // A segment with no file bytes still counts its offset as an end.
        for (uint64_t i = 0; i < *phnum; ++i) {
            const uint64_t header = *phoff + i * *phentsize;
            const auto offset = field.unsignedAt(header + layout.pOffset, layout.wordSize);
            const auto size = field.unsignedAt(header + layout.pFileSize, layout.wordSize);
            if (!offset || !size)
                return std::nullopt;
            const auto end = endWithin(*offset, *size, fileSize);
            if (!end)
                return std::nullopt;
            imageEnd = std::max(*imageEnd, *end);
        }
    }

    if (*shoff != 0 && *shnum > 0) {
        // Dividing is safe because shoff is nonzero here, so shentsize already passed the
        // minimum-size check.
        if (*shnum > fileSize / *shentsize)
            return std::nullopt;
        const auto tableEnd = endWithin(*shoff, *shnum * *shentsize, fileSize);
        if (!tableEnd)
            return std::nullopt;
        imageEnd = std::max(*imageEnd, *tableEnd);
        // Section 0 is the null section; its fields hold counts, not a place.
        for (uint64_t i = 1; i < *shnum; ++i) {
            const uint64_t header = *shoff + i * *shentsize;
            const auto type = field.unsignedAt(header + layout.shType, 4);
            const auto offset = field.unsignedAt(header + layout.shOffset, layout.wordSize);
            const auto size = field.unsignedAt(header + layout.shSize, layout.wordSize);
            if (!type || !offset || !size)
                return std::nullopt;
            // Sections of this type take no file bytes, so their offset and size are neither
            // checked nor counted.
            if (*type == kSectionWithoutBytes)
                continue;
            const auto end = endWithin(*offset, *size, fileSize);
            if (!end)
                return std::nullopt;
            imageEnd = std::max(*imageEnd, *end);
        }
    }
    return imageEnd;
}

} // namespace tarn::archive
