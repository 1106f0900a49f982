/*
 * Builds the bytes of a minimal PE image in memory. An MZ header points at the PE signature at
 * 0x40, followed by a COFF header for one section and an optional header with 16 data directories.
 * After those come a section table entry for .rsrc, stored at file offset 0x200 and loaded at RVA
 * 0x1000. The resource section is built separately as a three-level tree (type, name, language)
 * that ends in a data entry for a VS_VERSION_INFO block, and it is appended to the headers. put16
 * and put32 write little-endian values into bytes that already exist.
 */
#include "tests/setup/fileutil/pe_image.h"

namespace tarn::setup::testing {

namespace {

void put16(QByteArray& b, qsizetype at, quint32 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

void put32(QByteArray& b, qsizetype at, quint32 v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// A resource directory with one id entry at the offset.
void directory(QByteArray& r, qsizetype at, quint32 id, quint32 target)
{
    // Offset 14 holds the count of id entries, after the 12-byte header and the count of named
    // entries. The single entry follows: the id at 16, then the target at 20.
    put16(r, at + 14, 1); // one id entry
    put32(r, at + 16, id);
    put32(r, at + 20, target);
}

} // namespace

QByteArray BuildPeImage(PeVersion version, bool pe32Plus, bool withVersion)
{
    constexpr quint32 kSectionRva = 0x1000;
    constexpr qsizetype kSectionOffset = 0x200;
    const qsizetype optionalSize = pe32Plus ? 240 : 224;

    QByteArray image(kSectionOffset, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    put32(image, 0x3C, 0x40);
    image.replace(0x40, 4, QByteArray("PE\0\0", 4));
    const qsizetype coff = 0x44;
    put16(image, coff, pe32Plus ? 0x8664 : 0x14C);
    put16(image, coff + 2, 1);
    put16(image, coff + 16, quint32(optionalSize));
    put16(image, coff + 18, 0x0102);
    const qsizetype optional = coff + 20;
    put16(image, optional, pe32Plus ? 0x20B : 0x10B);
    // Sets the number of data directories to 16, at the offset that differs between PE32 and
    // PE32+.
    put32(image, optional + (pe32Plus ? 108 : 92), 16);
    const qsizetype directories = optional + (pe32Plus ? 112 : 96);

    QByteArray r(0x58, '\0');
    // The high bit in a target marks a sub-directory. Type 16 is the version resource; 3, an icon,
    // leaves the image without one.
    directory(r, 0x00, withVersion ? 16 : 3, 0x80000000u | 0x18); // type: version (or an icon)
    directory(r, 0x18, 1, 0x80000000u | 0x30);                     // name
    // No high bit here, so the language entry points at the data entry at 0x48.
    directory(r, 0x30, version.language, 0x48);                    // language -> data entry
    QByteArray info(92, '\0');
    put16(info, 0, 92);
    put16(info, 2, 52);
    const char16_t key[] = u"VS_VERSION_INFO";
    for (int i = 0; i < 16; ++i)
        put16(info, 6 + i * 2, key[i]);
    // Value signature of the fixed file info. Each half holds two 16-bit parts; {1,2,3,5} gives
    // 0x00010002 and 0x00030005.
    put32(info, 40, 0xFEEF04BD);
    put32(info, 44, 0x00010000);
    put32(info, 48, quint32(version.major) << 16 | version.minor);
    put32(info, 52, quint32(version.release) << 16 | version.build);
    // The data entry gives the RVA where the info block starts, right after the 0x58-byte tree.
    put32(r, 0x48, kSectionRva + 0x58);
    put32(r, 0x4C, quint32(info.size()));
    r += info;

    // The third data directory, the resource directory, points at the section.
    put32(image, directories + 16, kSectionRva);
    put32(image, directories + 20, quint32(r.size()));
    const qsizetype section = optional + optionalSize;
    image.replace(section, 8, QByteArray(".rsrc\0\0\0", 8));
    put32(image, section + 8, quint32(r.size()));
    put32(image, section + 12, kSectionRva);
    put32(image, section + 16, quint32(r.size()));
    put32(image, section + 20, quint32(kSectionOffset));
    return image + r;
}

} // namespace tarn::setup::testing
