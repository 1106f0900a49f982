/*
 * Reads the four-part file version and the language id from the version resource of a PE image
 * held in a seekable QIODevice. readLayout() walks from the DOS header to the PE and optional
 * headers to find the resource directory's RVA and the section table. fileOffset() maps RVAs to
 * file offsets through the sections, and directoryEntry() picks entries from the three resource
 * directory levels. readVersion() then checks the VS_VERSIONINFO key and the fixed information.
 * Every read goes through Image, which bounds it by the device size; any failure ends in a
 * default-constructed FileVersion.
 */
#include "platform/files/file_version.h"


#include <optional>

namespace tarn::files {

namespace {

constexpr quint32 kFixedInfoSignature = 0xFEEF04BD;
constexpr quint32 kVersionResourceType = 16;
constexpr int kMaxSections = 96;
constexpr int kMaxDirectoryEntries = 4096;

// Reads little-endian numbers at absolute offsets; every read is bounded by the file.
class Image {
public:
    // The size is taken once, when the Image is built, and every read moves the device's position.
    explicit Image(QIODevice& file) : m_file(file), m_size(file.size()) {}

    std::optional<QByteArray> bytes(qint64 offset, qint64 count)
    {
        // Checking count > m_size - offset finds the end without computing offset + count, which
        // could overflow.
        if (offset < 0 || count < 0 || offset > m_size || count > m_size - offset || !m_file.seek(offset))
            return std::nullopt;
        QByteArray data = m_file.read(count);
        if (data.size() != count)
            return std::nullopt;
        return data;
    }
    std::optional<quint32> u32(qint64 offset)
    {
        const auto b = bytes(offset, 4);
        if (!b)
            return std::nullopt;
        const auto* p = reinterpret_cast<const uchar*>(b->constData());
        // Bytes are little-endian: 01 02 00 00 gives 513.
        return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    }
    std::optional<quint16> u16(qint64 offset)
    {
        const auto b = bytes(offset, 2);
        if (!b)
            return std::nullopt;
        const auto* p = reinterpret_cast<const uchar*>(b->constData());
        return quint16(p[0] | p[1] << 8);
    }

private:
    QIODevice& m_file;
    qint64 m_size;
};

struct Section {
    quint32 virtualAddress, virtualSize, rawSize, rawOffset;
};

struct PeLayout {
    QList<Section> sections;
    quint32 resourceRva = 0;
};

std::optional<PeLayout> readLayout(Image& image)
{
    const auto mz = image.u16(0);
    const auto peOffset = image.u32(0x3C);
    if (!mz || *mz != 0x5A4D || !peOffset)
        return std::nullopt;
    const qint64 pe = *peOffset;
    const auto signature = image.u32(pe);
    const auto sectionCount = image.u16(pe + 6);
    const auto optionalSize = image.u16(pe + 20);
    const auto magic = image.u16(pe + 24);
    if (!signature || *signature != 0x00004550 || !sectionCount || !optionalSize || !magic)
        return std::nullopt;
    // The optional header follows the 4-byte signature and the 20-byte file header, whose field at
    // pe + 20 gives the optional header's size.
    const qint64 optional = pe + 24;
    qint64 directories = 0;
    qint64 directoryCountAt = 0;
    // The two accepted magic values select two optional-header layouts, whose data directories
    // start 16 bytes apart.
    if (*magic == 0x10B) {
        directoryCountAt = optional + 92;
        directories = optional + 96;
    } else if (*magic == 0x20B) {
        directoryCountAt = optional + 108;
        directories = optional + 112;
    } else {
        return std::nullopt;
    }
    PeLayout layout;
    const auto directoryCount = image.u32(directoryCountAt);
    // Directory entries are 8 bytes each, so index 2 starts at directories + 16. The count must
    // include it, and it must lie within the optional header.
    if (directoryCount && *directoryCount > 2 && directories + 24 <= optional + *optionalSize)
        layout.resourceRva = image.u32(directories + 16).value_or(0);
    if (layout.resourceRva == 0 || *sectionCount > kMaxSections)
        return std::nullopt;
    // Section entries are 40 bytes each and start right after the optional header; kMaxSections
    // bounds the loop.
    const qint64 table = optional + *optionalSize;
    for (int i = 0; i < *sectionCount; ++i) {
        const qint64 at = table + qint64(i) * 40;
        const auto vsize = image.u32(at + 8), va = image.u32(at + 12), rawSize = image.u32(at + 16),
                   rawOffset = image.u32(at + 20);
        if (!vsize || !va || !rawSize || !rawOffset)
            return std::nullopt;
        layout.sections.append(Section{*va, *vsize, *rawSize, *rawOffset});
    }
    return layout;
}

std::optional<qint64> fileOffset(const PeLayout& layout, quint32 rva)
{
    // The first section that contains the RVA decides.
    for (const Section& s : layout.sections) {
        // A section spans the larger of its two sizes, but only its raw bytes exist in the file.
        // For example, VirtualAddress 0x3000, raw offset 0x1400 and rawSize 0x200 map RVA 0x3010
        // to 0x1410 and refuse 0x3300.
        const quint32 extent = std::max(s.virtualSize, s.rawSize);
        if (rva >= s.virtualAddress && rva - s.virtualAddress < extent) {
            const quint32 delta = rva - s.virtualAddress;
            if (delta >= s.rawSize)
                return std::nullopt;
            return qint64(s.rawOffset) + delta;
        }
    }
    return std::nullopt;
}

// The OffsetToData of the directory's entry with the id, or of its first entry when id
// is empty; nullopt when there is none. `entryId` receives the entry's id (0 for a name).
std::optional<quint32> directoryEntry(Image& image, qint64 directory, std::optional<quint32> id,
                                      quint32* entryId = nullptr)
{
    // A directory has a 16-byte header, with the named and id entry counts at +12 and +14,
    // followed by 8-byte entries.
    const auto named = image.u16(directory + 12);
    const auto ids = image.u16(directory + 14);
    if (!named || !ids)
        return std::nullopt;
    const int count = *named + *ids;
    if (count > kMaxDirectoryEntries)
        return std::nullopt;
    for (int i = 0; i < count; ++i) {
        const qint64 at = directory + 16 + qint64(i) * 8;
        const auto name = image.u32(at);
        const auto data = image.u32(at + 4);
        if (!name || !data)
            return std::nullopt;
        // A set high bit marks a named entry, which never matches an id.
        if (!id || (!(*name & 0x80000000u) && *name == *id)) {
            if (entryId)
                *entryId = (*name & 0x80000000u) ? 0 : *name;
            return *data;
        }
    }
    return std::nullopt;
}

std::optional<FileVersion> readVersion(Image& image)
{
    const auto layout = readLayout(image);
    if (!layout)
        return std::nullopt;
    const auto root = fileOffset(*layout, layout->resourceRva);
    if (!root)
        return std::nullopt;
    // Type, then name, then language: the first two levels are directories, the third
    // points at the data entry.
    auto entry = directoryEntry(image, *root, kVersionResourceType);
    // This is overwritten at each level, so it ends holding the id of the first entry on the
    // language level.
    quint32 language = 0;
    for (int level = 0; level < 2 && entry; ++level) {
        // A set high bit marks a subdirectory, whose offset is relative to the resource root.
        if (!(*entry & 0x80000000u))
            return std::nullopt;
        entry = directoryEntry(image, *root + (*entry & 0x7FFFFFFFu), std::nullopt, &language);
    }
    // The third entry must lead to a data entry, whose first two fields are the data's RVA and
    // size.
    if (!entry || (*entry & 0x80000000u))
        return std::nullopt;
    const auto dataRva = image.u32(*root + *entry);
    const auto dataSize = image.u32(*root + *entry + 4);
    if (!dataRva || !dataSize)
        return std::nullopt;
    const auto data = fileOffset(*layout, *dataRva);
    if (!data)
        return std::nullopt;
    // VS_VERSIONINFO: length, value length, type, "VS_VERSION_INFO" in UTF-16 with its
    // NUL, padding to 32 bits, then the fixed file information.
    const auto valueLength = image.u16(*data + 2);
    // The key is 15 UTF-16 characters plus a NUL, 32 bytes from offset 6. After the padding, the
    // fixed information starts at +40.
    const auto key = image.bytes(*data + 6, 32);
    if (!valueLength || *valueLength < 52 || !key || *key != QByteArray(reinterpret_cast<const char*>(u"VS_VERSION_INFO"), 32))
        return std::nullopt;
    const qint64 fixed = *data + 40;
    const auto signature = image.u32(fixed);
    const auto high = image.u32(fixed + 8);
    const auto low = image.u32(fixed + 12);
    if (!signature || *signature != kFixedInfoSignature || !high || !low)
        return std::nullopt;
    // Each 32-bit half holds two parts, high word first: a high value of 0x00020005 gives major 2
    // and minor 5.
    return FileVersion{true, *high >> 16, *high & 0xFFFF, *low >> 16, *low & 0xFFFF, quint16(language)};
}

} // namespace

QString FileVersion::text() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
}

FileVersion ReadFileVersion(QIODevice& image)
{
    // Image seeks, so a closed or sequential device gives the default FileVersion at once.
    if (!image.isOpen() || image.isSequential())
        return {};
    Image reader(image);
    return readVersion(reader).value_or(FileVersion{});
}

int CompareVersions(const FileVersion& a, const FileVersion& b)
{
    const quint32 left[] = {a.major, a.minor, a.release, a.build};
    const quint32 right[] = {b.major, b.minor, b.release, b.build};
    for (int i = 0; i < 4; ++i)
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    return 0;
}

} // namespace tarn::files
