// The data carried behind an ELF image: the language file behind the archive
// library, found again from the image's own headers.
#include "platform/archive/archive_library.h"
#include "platform/archive/image_overlay.h"
#include "tests/platform/archive/archive_fixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <optional>
#include <vector>

namespace tarn::archive::testing {
namespace {

// The plain library, the same library with the language file appended, and the language file
// alone, as paths fixed at build time.
const QString kPlainLibrary = QStringLiteral(VAQ_PLAIN_LIBRARY);
const QString kLibraryWithLanguage = QStringLiteral(VAQ_WITH_LANGUAGE);
const QString kLanguageFile = QStringLiteral(VAQ_LANGUAGE_SAMPLE);

class ImageOverlayTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

TEST_F(ImageOverlayTest, TheLanguageFileIsFoundBehindTheLibrarysImage)
{
    const QByteArray language = readWholeFile(kLanguageFile);
    ASSERT_FALSE(language.isEmpty());
    const QByteArray plain = readWholeFile(kPlainLibrary);
    // The carrying file is exactly the plain bytes followed by the language bytes, so the image
    // size must come from the ELF headers, not from the file's length.
    EXPECT_EQ(readWholeFile(kLibraryWithLanguage), plain + language);

    EXPECT_EQ(imageFileSize(kPlainLibrary), plain.size());
    EXPECT_EQ(imageFileSize(kLibraryWithLanguage), plain.size());
    EXPECT_EQ(readOverlay(kLibraryWithLanguage), language);
    // A library with nothing behind it yields an empty array, not an absent value; the absent
    // value is kept for files that are no whole image.
    EXPECT_EQ(readOverlay(kPlainLibrary), QByteArray());
}

TEST_F(ImageOverlayTest, NothingIsReadFromWhatIsNoWholeImage)
{
    const struct {
        QString source;
        const char* what;
    } cases[] = {
        { QString(), "no file" },
        { "/nonexistent/libvaq.so", "a missing file" },
        { kLanguageFile, "a file that is no ELF image" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(imageFileSize(c.source).has_value());
        EXPECT_FALSE(readOverlay(c.source).has_value());
    }
}

TEST_F(ImageOverlayTest, TheLibraryCarryingALanguageFileStillLoads)
{
    // RTLD_NOW resolves every symbol at load, so appended data that upset the loader would fail
    // here rather than on a later call.
    void* handle = dlopen(QFile::encodeName(kLibraryWithLanguage).constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    void* symbol = dlsym(handle, "OpenListArchive");
    EXPECT_NE(symbol, nullptr);
    Dl_info info {};
    ASSERT_NE(dladdr(symbol, &info), 0);
    // dladdr confirms that the symbol came from this very file and not from a copy of the library
    // already loaded; canonical paths make symlinks compare equal.
    EXPECT_EQ(QFileInfo(info.dli_fname).canonicalFilePath(), QFileInfo(kLibraryWithLanguage).canonicalFilePath());
    dlclose(handle);
}

TEST_F(ImageOverlayTest, TheLibraryKnowsTheFileItWasLoadedFrom)
{
    // The library this test binary uses must be the plain one, not the one carrying the language
    // file.
    EXPECT_EQ(QFileInfo(archiveLibraryPath()).canonicalFilePath(), QFileInfo(kPlainLibrary).canonicalFilePath());
}

// A hand-made ELF file: header, program headers right behind it, the section
// header table where the case puts it.
struct ElfShape {
    bool is64 = true;
    bool bigEndian = false;
    std::vector<std::pair<uint64_t, uint64_t>> segments; // offset, size in file
    struct Section {
        uint32_t type;
        uint64_t offset;
        uint64_t size;
    };
    // The writer stores section i at table index i + 1, after the null entry it leaves zeroed.
    std::vector<Section> sections; // after the null section
    uint64_t sectionTableOffset = 0;
    // When set, e_shnum is written as 0 and the real count goes into the size field of section
    // zero, as ELF's extended numbering has it.
    bool countInSectionZero = false;
    // Length of the built buffer; put silently drops anything a shape places past it, which is how
    // the cut-short cases are built.
    uint64_t fileSize = 0;
};

class ElfWriter {
public:
    // shape_ keeps a reference, so the shape must outlive the writer; bytes start zeroed to
    // fileSize.
    explicit ElfWriter(const ElfShape& shape)
        : shape_(shape)
        , bytes_(static_cast<qsizetype>(shape.fileSize), '\0')
    {
    }

    QByteArray build()
    {
        const bool w = shape_.is64;
        put(0, 0x7f, 1);
        put(1, 'E', 1);
        put(2, 'L', 1);
        put(3, 'F', 1);
        // ELF class 2 is 64-bit and 1 is 32-bit; data encoding 2 is big-endian and 1 is
        // little-endian; byte 6 is the ELF version.
        put(4, w ? 2 : 1, 1);
        put(5, shape_.bigEndian ? 2 : 1, 1);
        put(6, 1, 1);
        const uint64_t headerSize = w ? 64 : 52;
        const uint64_t phentsize = w ? 56 : 32;
        const uint64_t shentsize = w ? 64 : 40;
        const size_t word = w ? 8 : 4;
        // No sections and offset 0 means no table at all; otherwise the null entry is counted. The
        // first case below has three sections, so four 64-byte entries from 0x380 end at 0x480,
        // its expected image size.
        const uint64_t sectionCount = shape_.sections.empty() && shape_.sectionTableOffset == 0
            ? 0
            : shape_.sections.size() + 1;
        // e_phoff equals the header size, which puts the program headers right behind the header.
        put(w ? 0x20 : 0x1c, headerSize, word);
        put(w ? 0x28 : 0x20, shape_.sectionTableOffset, word);
        put(w ? 0x34 : 0x28, headerSize, 2);
        put(w ? 0x36 : 0x2a, phentsize, 2);
        put(w ? 0x38 : 0x2c, shape_.segments.size(), 2);
        put(w ? 0x3a : 0x2e, shentsize, 2);
        put(w ? 0x3c : 0x30, shape_.countInSectionZero ? 0 : sectionCount, 2);
        // Only p_offset and p_filesz are set in each program header, the two fields that say where
        // a segment's bytes lie in the file.
        for (size_t i = 0; i < shape_.segments.size(); ++i) {
            const uint64_t at = headerSize + i * phentsize;
            put(at + (w ? 0x08 : 0x04), shape_.segments[i].first, word);
            put(at + (w ? 0x20 : 0x10), shape_.segments[i].second, word);
        }
        if (sectionCount > 0) {
            if (shape_.countInSectionZero)
                put(shape_.sectionTableOffset + (w ? 0x20 : 0x14), sectionCount, word);
            for (size_t i = 0; i < shape_.sections.size(); ++i) {
                const uint64_t at = shape_.sectionTableOffset + (i + 1) * shentsize;
                put(at + 4, shape_.sections[i].type, 4);
                put(at + (w ? 0x18 : 0x10), shape_.sections[i].offset, word);
                put(at + (w ? 0x20 : 0x14), shape_.sections[i].size, word);
            }
        }
        return bytes_;
    }

private:
    // Writes value in the shape's byte order: 0x1234 over two bytes becomes 34 12 little-endian
    // and 12 34 big-endian.
    void put(uint64_t offset, uint64_t value, size_t size)
    {
        for (size_t i = 0; i < size; ++i) {
            const size_t shift = shape_.bigEndian ? (size - 1 - i) * 8 : i * 8;
            if (offset + i < static_cast<uint64_t>(bytes_.size()))
                bytes_[static_cast<qsizetype>(offset + i)] = static_cast<char>((value >> shift) & 0xff);
        }
    }

    const ElfShape& shape_;
    QByteArray bytes_;
};

// Standard ELF section types; a NOBITS section takes up no bytes in the file.
constexpr uint32_t kProgBits = 1;
constexpr uint32_t kNoBits = 8;
constexpr uint32_t kSymbolTable = 2;

TEST_F(ImageOverlayTest, TheImageEndsAtTheFurthestPartItsHeadersName)
{
    const struct {
        const char* what;
        ElfShape shape;
        std::optional<qint64> imageSize;
    } cases[] = {
        { "64-bit little-endian, section headers last",
            { true, false, { { 0, 0x200 } }, { { kProgBits, 0x200, 0x100 }, { kNoBits, 0x300, 0x10000 }, { kSymbolTable, 0x300, 0x80 } },
                0x380, false, 0x480 + 9 },
            0x480 },
        { "32-bit big-endian, section headers last",
            { false, true, { { 0, 0x100 } }, { { kProgBits, 0x100, 0x40 } }, 0x140, false, 0x140 + 2 * 40 + 5 },
            0x140 + 2 * 40 },
        { "section data behind the section header table",
            { true, false, { { 0, 0x100 } }, { { kProgBits, 0x200, 0x300 } }, 0x100, false, 0x600 }, 0x500 },
        { "segments only", { true, false, { { 0, 0x40 }, { 0x1000, 0x20 } }, {}, 0, false, 0x1100 }, 0x1020 },
        { "section count kept in section zero",
            { true, false, {}, { { kProgBits, 0x40, 0x40 } }, 0x80, true, 0x80 + 2 * 64 + 3 }, 0x80 + 2 * 64 },
        { "a section reaching past the end", { true, false, {}, { { kProgBits, 0x40, 0x1000 } }, 0x80, false, 0x200 },
            std::nullopt },
        { "a segment reaching past the end", { false, false, { { 0, 0x1000 } }, {}, 0, false, 0x200 }, std::nullopt },
        { "section header table past the end", { true, false, {}, { { kProgBits, 0x40, 0x10 } }, 0x1f0, false, 0x200 },
            std::nullopt },
        { "a header cut short", { true, false, {}, {}, 0, false, 40 }, std::nullopt },
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QString("image%1").arg(round++));
        ElfWriter writer(c.shape);
        writeWholeFile(file, writer.build());
        EXPECT_EQ(imageFileSize(file), c.imageSize);
        if (c.imageSize) {
            const std::optional<QByteArray> overlay = readOverlay(file);
            ASSERT_TRUE(overlay.has_value());
            // The overlay is whatever follows the image, e.g. 9 bytes in the first case.
            EXPECT_EQ(overlay->size(), static_cast<qsizetype>(c.shape.fileSize) - *c.imageSize);
        } else {
            EXPECT_FALSE(readOverlay(file).has_value());
        }
    }
}

TEST_F(ImageOverlayTest, FilesThatAreNoElfImageHaveNoImageSize)
{
    writeWholeFile(path("text"), "#!/bin/sh\necho not an image\n");
    writeWholeFile(path("empty"), {});
    QByteArray wrongVersion = readWholeFile(kPlainLibrary);
    // Byte 6 is the ELF identification's version; 2 is no valid version. "missing" is never
    // written, so it stands for a file that does not exist.
    wrongVersion[6] = 2;
    writeWholeFile(path("wrong-version"), wrongVersion);
    for (const char* name : { "text", "empty", "wrong-version", "missing" }) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(imageFileSize(path(name)).has_value());
        EXPECT_FALSE(readOverlay(path(name)).has_value());
    }
}

} // namespace
} // namespace tarn::archive::testing
