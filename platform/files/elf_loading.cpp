/*
 * Reads, without moving the descriptor's offset, the names an ELF file gives the system loader:
 * its PT_INTERP path and the DT_RPATH, DT_RUNPATH and DT_NEEDED strings. ReadElfLoadingNames()
 * checks the identification bytes and dispatches on the ELF class to readNames(). readNames()
 * reads headers raw into native structs, so only files in this machine's byte order are accepted.
 * Dynamic string entries are offsets into a table named by its load address, which is mapped to a
 * file offset through the PT_LOAD segments. Table sizes and name lengths are capped before
 * reading.
 */
#include "platform/files/elf_loading.h"

#include <QVector>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <elf.h>
#include <endian.h>
#include <unistd.h>

namespace tarn::files {

namespace {

// Far beyond what a real program carries; a larger claim is a broken or hostile file,
// which is refused rather than read without end.
constexpr uint64_t kMostDynamicBytes = 1 << 20;
// Names longer than this are refused even when the string table would allow them.
constexpr size_t kMostNameBytes = 4096;

// Headers are read straight into native structs, so a file is usable only when its byte order
// matches this machine's.
constexpr unsigned char kOwnByteOrder = __BYTE_ORDER == __LITTLE_ENDIAN ? ELFDATA2LSB : ELFDATA2MSB;

// The loop handles short reads and retries on EINTR; reaching end of file before `count` bytes
// counts as failure.
bool readAt(int fd, uint64_t offset, void* buffer, size_t count)
{
    auto* bytes = static_cast<char*>(buffer);
    while (count > 0) {
        const ssize_t got = ::pread(fd, bytes, count, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        offset += uint64_t(got);
        count -= size_t(got);
    }
    return true;
}

// The NUL-terminated name at `offset`, at most `limit` bytes long; nullopt when it does
// not end within them.
std::optional<QByteArray> nameAt(int fd, uint64_t offset, uint64_t limit)
{
    QByteArray name;
    char chunk[256];
    const uint64_t most = std::min<uint64_t>(limit, kMostNameBytes);
    // For example, a 9-byte name whose NUL falls in the first 256-byte chunk returns after one
    // pread. A name with no NUL within min(limit, 4096) bytes gives nullopt.
    while (uint64_t(name.size()) < most) {
        const size_t want = size_t(std::min<uint64_t>(sizeof chunk, most - uint64_t(name.size())));
        const ssize_t got = ::pread(fd, chunk, want, off_t(offset + uint64_t(name.size())));
        if (got <= 0)
            return std::nullopt;
        if (const void* end = std::memchr(chunk, '\0', size_t(got))) {
            name.append(chunk, int(static_cast<const char*>(end) - chunk));
            return name;
        }
        name.append(chunk, int(got));
    }
    return std::nullopt;
}

bool refuse(QString* why, const QString& reason)
{
    if (why)
        *why = reason;
    return false;
}

// Ehdr, Phdr, Dyn: the types of one ELF class.
template <typename Ehdr, typename Phdr, typename Dyn>
bool readNames(int fd, ElfLoadingNames& names, QString* why)
{
    const QString broken = QStringLiteral("its ELF headers cannot be read");
    Ehdr header {};
    if (!readAt(fd, 0, &header, sizeof header))
        return refuse(why, broken);
    // PN_XNUM means the real count is stored elsewhere, and a different entry size would misalign
    // the raw read, so both are refused.
    if (header.e_phnum == PN_XNUM || (header.e_phnum > 0 && header.e_phentsize != sizeof(Phdr)))
        return refuse(why, broken);
    QVector<Phdr> programHeaders(header.e_phnum);
    if (!readAt(fd, header.e_phoff, programHeaders.data(), sizeof(Phdr) * programHeaders.size()))
        return refuse(why, broken);

    // When several PT_INTERP or PT_DYNAMIC segments exist, the last one counts. `dynamic` points
    // into programHeaders, which is not resized afterwards.
    const Phdr* dynamic = nullptr;
    for (const Phdr& segment : programHeaders) {
        if (segment.p_type == PT_INTERP) {
            const std::optional<QByteArray> interpreter = nameAt(fd, segment.p_offset, segment.p_filesz);
            if (!interpreter)
                return refuse(why, QStringLiteral("its loader's name (PT_INTERP) cannot be read"));
            names.interpreter = *interpreter;
        } else if (segment.p_type == PT_DYNAMIC) {
            dynamic = &segment;
        }
    }
    // A file with no dynamic segment still succeeds, with only the interpreter filled.
    if (!dynamic)
        return true;
    const QString unreadable = QStringLiteral("its dynamic section cannot be read");
    if (dynamic->p_filesz > kMostDynamicBytes)
        return refuse(why, unreadable);
    // Only whole entries are read: a 64-bit dynamic segment of 496 bytes gives 31 entries of 16
    // bytes.
    QVector<Dyn> entries(qsizetype(dynamic->p_filesz / sizeof(Dyn)));
    if (!readAt(fd, dynamic->p_offset, entries.data(), sizeof(Dyn) * entries.size()))
        return refuse(why, unreadable);

    uint64_t stringsAddress = 0, stringsSize = 0;
    bool haveStrings = false;
    QList<uint64_t> folderLists, neededNames;
    // Offsets are only collected here, because DT_STRTAB may come after the entries that use it.
    for (const Dyn& entry : entries) {
        if (entry.d_tag == DT_NULL)
            break;
        switch (entry.d_tag) {
        case DT_STRTAB: stringsAddress = entry.d_un.d_ptr; haveStrings = true; break;
        case DT_STRSZ: stringsSize = entry.d_un.d_val; break;
        case DT_RPATH:
        case DT_RUNPATH: folderLists.append(entry.d_un.d_val); break;
        case DT_NEEDED: neededNames.append(entry.d_un.d_val); break;
        default: break;
        }
    }
    if (folderLists.isEmpty() && neededNames.isEmpty())
        return true;
    // The string table is named by its address once loaded: where it lies in the file
    // follows from the loaded segment that holds it.
    std::optional<uint64_t> stringsOffset;
    // For example, a PT_LOAD at vaddr 0x400000 with file offset 0, and a table at 0x400318, give
    // file offset 0x318. The last matching segment wins.
    for (const Phdr& segment : programHeaders)
        if (haveStrings && segment.p_type == PT_LOAD && stringsAddress >= segment.p_vaddr
            && stringsAddress - segment.p_vaddr < segment.p_filesz)
            stringsOffset = segment.p_offset + (stringsAddress - segment.p_vaddr);
    if (!stringsOffset)
        return refuse(why, unreadable);
    // A name may run no further than DT_STRSZ, and an offset at or past it is refused.
    const auto stringAt = [&](uint64_t at) -> std::optional<QByteArray> {
        if (at >= stringsSize)
            return std::nullopt;
        return nameAt(fd, *stringsOffset + at, stringsSize - at);
    };
    for (const uint64_t at : folderLists) {
        // Each list is split at ':', so "$ORIGIN/lib:" gives "$ORIGIN/lib" and "".
        const std::optional<QByteArray> list = stringAt(at);
        if (!list)
            return refuse(why, unreadable);
        // An empty entry is a folder too (the current one), which the caller judges.
        names.searchFolders.append(list->split(':'));
    }
    for (const uint64_t at : neededNames) {
        const std::optional<QByteArray> name = stringAt(at);
        if (!name)
            return refuse(why, unreadable);
        names.needed.append(*name);
    }
    return true;
}

} // namespace

// Only the four magic bytes are compared; a file shorter than that is not ELF.
bool IsElfFile(int fd)
{
    unsigned char magic[SELFMAG] {};
    return readAt(fd, 0, magic, sizeof magic) && std::memcmp(magic, ELFMAG, SELFMAG) == 0;
}

std::optional<ElfLoadingNames> ReadElfLoadingNames(int fd, QString* why)
{
    // The EI_NIDENT bytes hold the magic, class and byte order, all checked before any header is
    // read.
    unsigned char ident[EI_NIDENT] {};
    if (!readAt(fd, 0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) {
        refuse(why, QStringLiteral("it is no ELF file"));
        return std::nullopt;
    }
    if (ident[EI_DATA] != kOwnByteOrder) {
        refuse(why, QStringLiteral("it is an ELF file of another byte order than this machine's"));
        return std::nullopt;
    }
    ElfLoadingNames names;
    // The class chooses the 32- or 64-bit struct layouts. refuse() returns false, so an unknown
    // class ends like a failed read.
    const bool read = ident[EI_CLASS] == ELFCLASS64 ? readNames<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(fd, names, why)
        : ident[EI_CLASS] == ELFCLASS32             ? readNames<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn>(fd, names, why)
                                                    : refuse(why, QStringLiteral("its ELF class is unknown"));
    if (!read)
        return std::nullopt;
    return names;
}

} // namespace tarn::files
