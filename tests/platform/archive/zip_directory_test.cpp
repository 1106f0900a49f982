// A zip archive whose entries disagree with its central directory is refused whole,
// with the entry and what disagrees, before anything of it is written: the file a
// download resumed after the server's archive changed is made of two versions, each
// entry good by its own local header.
#include "platform/archive/archive_library.h"
#include "platform/archive/archive_wrapper.h"
#include "tests/platform/archive/archive_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace tarn::archive::testing {
namespace {

enum class ZipMaker { Stored, Deflated, SevenZip };

class ZipDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Two versions of the same archive whose entries keep their sizes: the same places,
    // other bytes. By libarchive's writer (sizes behind the data) or by 7zz (sizes in the
    // local headers).
    void writeVersions(ZipMaker maker)
    {
        for (const char* version : {"old", "NEW"}) {
            const QByteArray first = QByteArray(version) + QByteArray(" first entry ").repeated(40);
            const QByteArray last = QByteArray(version) + " last entry";
            const QString archive = path(QString::fromLatin1(version) + ".zip");
            if (maker != ZipMaker::SevenZip) {
                writeArchive(archive, maker == ZipMaker::Deflated ? FixtureFormat::Zip : FixtureFormat::ZipStored,
                    {file("first.txt", first), file("last.txt", last)});
                continue;
            }
            const QString source = path(QString::fromLatin1(version));
            ASSERT_TRUE(QDir().mkpath(source));
            writeWholeFile(source + "/first.txt", first);
            writeWholeFile(source + "/last.txt", last);
            QFile::remove(archive);
            QProcess process;
            process.setWorkingDirectory(source);
            process.start(sevenZip, {"a", "-tzip", "-mm=Copy", archive, "first.txt", "last.txt"});
            ASSERT_TRUE(process.waitForFinished(60'000) && process.exitCode() == 0);
        }
    }

    QString sevenZip = QStandardPaths::findExecutable("7zz");

    QTemporaryDir dir;
};

QByteArray withReplaced(QByteArray bytes, const QByteArray& what, const QByteArray& with)
{
    const qsizetype at = bytes.indexOf(what);
    EXPECT_GE(at, 0) << what.toStdString();
    if (at >= 0)
        bytes.replace(at, what.size(), with);
    return bytes;
}

TEST_F(ZipDirectoryTest, EntriesThatDisagreeWithTheDirectoryRefuseTheArchiveBeforeAnythingIsWritten)
{
    const auto splice = [](const QByteArray& o, const QByteArray& n) {
        const qsizetype second = o.indexOf("PK\x03\x04", 1);
        return o.left(second) + n.mid(second);
    };
    const struct {
        const char* what;
        ZipMaker maker;
        // The archive to read, from the old and the new version.
        std::function<QByteArray(const QByteArray& oldBytes, const QByteArray& newBytes)> make;
        const char* reason; // how the refusal begins
    } cases[] = {
        // What a resume after the server's file changed before the overlap leaves: the old
        // first entry with the new directory.
        {"spliced, sizes in the local headers", ZipMaker::SevenZip, splice,
         "\"first.txt\": its local header disagrees with the central directory (CRC "},
        {"spliced, sizes behind the stored data", ZipMaker::Stored, splice,
         "\"first.txt\": its local header disagrees with the central directory (CRC "},
        {"spliced, sizes behind the deflated data", ZipMaker::Deflated, splice,
         "\"first.txt\": its local header disagrees with the central directory ("},
        {"another name in the local header", ZipMaker::Stored,
         [](const QByteArray&, const QByteArray& n) { return withReplaced(n, "last.txt", "LAST.TXT"); },
         "\"last.txt\": its local header disagrees with the central directory (name \"LAST.TXT\")"},
        {"an entry grown", ZipMaker::SevenZip,
         [](const QByteArray&, const QByteArray& n) { return withReplaced(n, "NEW last entry", "NEW last entry, longer"); },
         "the archive holds 8 bytes between its last entry and its central directory"},
        {"cut before its directory", ZipMaker::Stored,
         [](const QByteArray&, const QByteArray& n) { return n.left(n.indexOf("PK\x01\x02")); },
         "the archive ends before its central directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.maker == ZipMaker::SevenZip && sevenZip.isEmpty())
            continue; // 7zz is not installed
        writeVersions(c.maker);
        const QString archive = path("mixed.zip");
        writeWholeFile(archive, c.make(readWholeFile(path("old.zip")), readWholeFile(path("NEW.zip"))));
        const QString target = path("target");
        QString error;
        QString reason;
        EXPECT_FALSE(ExtractArchiveFiles(archive, {}, target, true, true, error, nullptr, {}, {}, {}, {}, &reason));
        EXPECT_EQ(error, QString::fromLatin1(kArchiveCannotBeOpenedText));
        EXPECT_TRUE(reason.startsWith(QString::fromLatin1(c.reason))) << reason.toStdString();
        EXPECT_TRUE(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        const QStringList wanted{"last.txt"};
        EXPECT_FALSE(ExtractArchiveFiles(archive, {}, target, true, true, error, &wanted));
        EXPECT_FALSE(QFileInfo::exists(target + "/last.txt"));
        EXPECT_EQ(ExtractArchive(QFile::encodeName(archive).constData(), 1, QFile::encodeName(target).constData(),
                      nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
        EXPECT_EQ(GetLastArchiveError(0), VAQ_ERROR_CANNOT_OPEN);
        QStringList names;
        EXPECT_FALSE(ListArchiveFiles(archive, {}, error, &names));
        EXPECT_TRUE(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QDir(target).removeRecursively();
    }
}

uint32_t crc32Of(const QByteArray& data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray littleEndianBytes(uint64_t value, int size)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    return bytes;
}

// One entry of a zip written by hand, as a given writer lays it out.
struct HandMadeEntry {
    QByteArray localName;
    QByteArray centralName;
    QByteArray localExtra;
    QByteArray centralExtra;
    QByteArray data = "hand made\n";
    // As Java's writer lays out a deflated entry it streams: sizes behind the data (8
    // bytes each, with a signature) and a zip64 field in the directory record only.
    bool zip64AfterData = false;
    // The size and CRC both headers declare, where damage changed them.
    std::optional<uint32_t> declaredSize = std::nullopt;
    std::optional<uint32_t> declaredCrc = std::nullopt;
    // The bytes of a deflated entry with its sizes in both headers; stored when unset.
    std::optional<QByteArray> deflated = std::nullopt;
};

// A deflate stream holding data in one stored block.
QByteArray storedDeflate(const QByteArray& data)
{
    return QByteArray(1, '\x01') + littleEndianBytes(data.size(), 2) + littleEndianBytes(~data.size() & 0xFFFF, 2) + data;
}

QByteArray unicodePathField(const QByteArray& headerName, const QByteArray& unicodeName)
{
    const QByteArray value = QByteArray(1, '\x01') + littleEndianBytes(crc32Of(headerName), 4) + unicodeName;
    return littleEndianBytes(0x7075, 2) + littleEndianBytes(value.size(), 2) + value;
}

QByteArray handMadeZip(const HandMadeEntry& entry)
{
    const bool java = entry.zip64AfterData;
    const QByteArray packed = java ? storedDeflate(entry.data) : entry.deflated.value_or(entry.data);
    const uint32_t crc = entry.declaredCrc.value_or(crc32Of(entry.data));
    const int methodNumber = java || entry.deflated ? 8 : 0;
    const QByteArray method = littleEndianBytes(java ? 0x0808 : 0, 2) + littleEndianBytes(methodNumber, 2)
        + littleEndianBytes(0x21, 2) + littleEndianBytes(0x21, 2);
    const QByteArray sizes = littleEndianBytes(crc, 4) + littleEndianBytes(packed.size(), 4)
        + littleEndianBytes(entry.declaredSize.value_or(entry.data.size()), 4);
    const QByteArray localSizes = java ? QByteArray(12, '\0') : sizes;
    const QByteArray descriptor = java ? littleEndianBytes(0x08074b50, 4) + littleEndianBytes(crc, 4)
            + littleEndianBytes(packed.size(), 8) + littleEndianBytes(entry.data.size(), 8)
                                       : QByteArray();
    const QByteArray local = littleEndianBytes(0x04034b50, 4) + littleEndianBytes(20, 2) + method + localSizes
        + littleEndianBytes(entry.localName.size(), 2) + littleEndianBytes(entry.localExtra.size(), 2) + entry.localName
        + entry.localExtra + packed + descriptor;
    const QByteArray zip64 = littleEndianBytes(0x0001, 2) + littleEndianBytes(16, 2) + littleEndianBytes(entry.data.size(), 8)
        + littleEndianBytes(packed.size(), 8);
    const QByteArray centralExtra = entry.centralExtra + (java ? zip64 : QByteArray());
    const QByteArray centralSizes
        = java ? littleEndianBytes(crc, 4) + littleEndianBytes(0xFFFFFFFF, 4) + littleEndianBytes(0xFFFFFFFF, 4) : sizes;
    const QByteArray central = littleEndianBytes(0x02014b50, 4) + littleEndianBytes(java ? 45 : 20, 2)
        + littleEndianBytes(java ? 45 : 20, 2) + method + centralSizes + littleEndianBytes(entry.centralName.size(), 2)
        + littleEndianBytes(centralExtra.size(), 2) + littleEndianBytes(0, 2) + littleEndianBytes(0, 2)
        + littleEndianBytes(0, 2) + littleEndianBytes(0, 4) + littleEndianBytes(0, 4) + entry.centralName + centralExtra;
    const QByteArray end = littleEndianBytes(0x06054b50, 4) + littleEndianBytes(0, 4) + littleEndianBytes(1, 2)
        + littleEndianBytes(1, 2) + littleEndianBytes(central.size(), 4) + littleEndianBytes(local.size(), 4)
        + littleEndianBytes(0, 2);
    return local + central + end;
}

// A stored zip of one entry whose local header carries extra as its extra field, which
// the directory record does not repeat.
QByteArray handMadeZip(const QByteArray& name, const QByteArray& data, const QByteArray& extra)
{
    return handMadeZip({name, name, extra, {}, data, false});
}

// Damage the directory cannot see (the entry agrees with its record) is the reader's to
// find, and the reason carries its words.
TEST_F(ZipDirectoryTest, DamageOnlyTheReaderFindsIsNamedInItsOwnWords)
{
    const struct {
        const char* what;
        QByteArray extra;
        bool reads;
    } cases[] = {
        {"a sound extra field", littleEndianBytes(0x9999, 2) + littleEndianBytes(4, 2) + "abcd", true},
        {"an extra field longer than its room", littleEndianBytes(0x9999, 2) + littleEndianBytes(40, 2) + "abcd", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeWholeFile(path("hand.zip"), handMadeZip("file.txt", "hand made\n", c.extra));
        QString error;
        QString reason;
        const QString target = path(c.reads ? "hand-read" : "hand-refused");
        EXPECT_EQ(ExtractArchiveFiles(path("hand.zip"), {}, target, true, true, error, nullptr, {}, {}, {}, {}, &reason),
            c.reads)
            << reason.toStdString();
        if (c.reads) {
            EXPECT_EQ(readWholeFile(target + "/file.txt"), "hand made\n");
            continue;
        }
        EXPECT_EQ(error, QString::fromLatin1(kArchiveCannotBeOpenedText));
        EXPECT_TRUE(reason.startsWith("the archive is damaged (") && reason.size() > 30) << reason.toStdString();
        EXPECT_TRUE(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
}

// The check takes what the usual tools write: sizes in the local header or behind the
// data, with or without their signature, zip64 fields, a comment at the end.
TEST_F(ZipDirectoryTest, ArchivesTheUsualToolsWriteStillRead)
{
    const QByteArray body = QByteArray("line of text\n").repeated(500);
    const QString source = path("source");
    ASSERT_TRUE(QDir().mkpath(source + "/sub"));
    writeWholeFile(source + "/a.txt", body);
    writeWholeFile(source + "/sub/b.txt", "b");
    writeWholeFile(source + "/sub/empty.txt", "");
    const QString sevenZip = QStandardPaths::findExecutable("7zz");
    const QString bsdtar = QStandardPaths::findExecutable("bsdtar");
    const QString zip = QStandardPaths::findExecutable("zip");
    struct Tool {
        const char* what;
        QString program;
        QStringList arguments; // run in the source folder, writing ../made.zip
    };
    const Tool tools[] = {
        {"7zz stored", sevenZip, {"a", "-tzip", "-mm=Copy", "../made.zip", "."}},
        {"7zz deflate", sevenZip, {"a", "-tzip", "../made.zip", "."}},
        {"bsdtar", bsdtar, {"-c", "-f", "../made.zip", "--format", "zip", "."}},
        {"bsdtar zip64", bsdtar, {"-c", "-f", "../made.zip", "--format", "zip", "--options", "zip:zip64", "."}},
        {"zip from a pipe, with a comment", zip.isEmpty() ? QString() : QStringLiteral("/bin/sh"),
         {"-c", "cat a.txt | zip -q ../made.zip - && echo comment | zip -q -z ../made.zip"}},
    };
    for (const Tool& tool : tools) {
        SCOPED_TRACE(tool.what);
        if (tool.program.isEmpty())
            continue; // the tool is not installed
        QFile::remove(path("made.zip"));
        QProcess process;
        process.setWorkingDirectory(source);
        process.start(tool.program, tool.arguments);
        ASSERT_TRUE(process.waitForFinished(60'000) && process.exitCode() == 0) << process.readAllStandardError().toStdString();
        const QString target = path("made");
        QString error;
        QString reason;
        EXPECT_TRUE(ExtractArchiveFiles(path("made.zip"), {}, target, true, true, error, nullptr, {}, {}, {}, {}, &reason))
            << error.toStdString() << " " << reason.toStdString();
        QDir(target).removeRecursively();
    }
}

// Layouts other writers than the usual tools' use, each read as those tools read it,
// and the same layouts refused where the headers truly disagree.
TEST_F(ZipDirectoryTest, EveryWritersLayoutIsHeldAgainstTheDirectoryAsItMeansIt)
{
    const QByteArray cafeUtf8 = "caf\xc3\xa9.txt";
    const QByteArray cafeDos = "caf\x82.txt";   // as a DOS code page stores it
    const QByteArray cafeLatin = "caf\xe9.txt"; // as Windows-1252 stores it
    const struct {
        const char* what;
        HandMadeEntry entry;
        const char* extracted; // the file it yields, or nullptr for a refusal
        const char* reason;    // what the refusal says behind the entry's name
    } cases[] = {
        {"a zip64 entry as Java's writer streams it", {"big.bin", "big.bin", {}, {}, QByteArray("zip64 data\n").repeated(30), true},
         "big.bin", nullptr},
        {"names as stored differ, their Unicode path fields agree",
         {cafeDos, cafeLatin, unicodePathField(cafeDos, cafeUtf8), unicodePathField(cafeLatin, cafeUtf8)}, cafeUtf8.constData(),
         nullptr},
        {"the Unicode path fields differ",
         {cafeDos, cafeLatin, unicodePathField(cafeDos, "cafe.txt"), unicodePathField(cafeLatin, cafeUtf8)}, nullptr,
         ": its local header disagrees with the central directory (name \"cafe.txt\")"},
        // The same field in both headers, its checksum the local name's only (as in
        // libarchive's own test zip): the reader takes the field's name, as the directory
        // means it.
        {"the same Unicode path field, its checksum the local name's",
         {cafeDos, cafeLatin, unicodePathField(cafeDos, cafeUtf8), unicodePathField(cafeDos, cafeUtf8)},
         cafeUtf8.constData(), nullptr},
        // Its checksum the directory's name's only: the reader takes the local name as stored.
        {"the same Unicode path field, its checksum the directory's name's",
         {cafeDos, cafeLatin, unicodePathField(cafeLatin, cafeUtf8), unicodePathField(cafeLatin, cafeUtf8)}, nullptr,
         ": its local header disagrees with the central directory (name \"caf"},
        // A field whose checksum is not its own name's is stale: the names as stored count.
        {"a stale Unicode path field in one header only",
         {cafeDos, cafeLatin, unicodePathField(cafeLatin, cafeUtf8), {}}, nullptr,
         ": its local header disagrees with the central directory (name \"caf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = path("hand.zip");
        writeWholeFile(archive, handMadeZip(c.entry));
        const QString target = path("hand");
        QString error;
        QString reason;
        const bool extracted = ExtractArchiveFiles(archive, {}, target, true, true, error, nullptr, {}, {}, {}, {}, &reason);
        if (c.extracted) {
            EXPECT_TRUE(extracted) << reason.toStdString();
            EXPECT_EQ(readWholeFile(target + "/" + QString::fromUtf8(c.extracted)), c.entry.data)
                << QDir(target).entryList(QDir::Files).join(' ').toStdString();
        } else {
            EXPECT_FALSE(extracted);
            EXPECT_EQ(error, QString::fromLatin1(kArchiveCannotBeOpenedText));
            EXPECT_TRUE(reason.contains(QString::fromLatin1(c.reason))) << reason.toStdString();
        }
        QDir(target).removeRecursively();
    }
}

// Python's writer gives an empty entry of an LZMA zip a stream of its own, which the
// reader's decoder takes for damage: an empty entry's data is never decoded.
TEST_F(ZipDirectoryTest, AnEmptyEntryOfAnLzmaZipFromPythonExtracts)
{
    const QString target = path("python");
    QString error;
    QString reason;
    EXPECT_TRUE(ExtractArchiveFiles(QStringLiteral(ARCHIVE_TEST_DATA "/python-lzma-empty-entry.zip"), {}, target, true,
        true, error, nullptr, {}, {}, {}, {}, &reason))
        << error.toStdString() << " " << reason.toStdString();
    EXPECT_TRUE(QFileInfo(target + "/empty.txt").isFile());
    EXPECT_EQ(readWholeFile(target + "/empty.txt"), QByteArray());
    EXPECT_EQ(readWholeFile(target + "/full.txt"), "packed with LZMA\n");
}

// A zip behind a program that unpacks it is held against its directory too, whether
// its records count from the start of the file or from the end of the program.
TEST_F(ZipDirectoryTest, AZipBehindAProgramIsCheckedAsAZipAlone)
{
    const QByteArray stub = QByteArray("\x7f" "ELF a program that unpacks what follows it\n").repeated(100);
    writeVersions(ZipMaker::Stored);
    const QByteArray oldZip = readWholeFile(path("old.zip"));
    const QByteArray newZip = readWholeFile(path("NEW.zip"));
    const qsizetype second = oldZip.indexOf("PK\x03\x04", 1);
    const struct {
        const char* what;
        QByteArray bytes;
        const char* reason; // how the refusal begins, or nullptr when it reads
    } cases[] = {
        {"a zip behind a program", stub + newZip, nullptr},
        {"two versions spliced behind a program", stub + oldZip.left(second) + newZip.mid(second),
         "\"first.txt\": its local header disagrees with the central directory (CRC "},
        {"bytes between the program and the first entry's place", stub + newZip.left(second) + "spare" + newZip.mid(second),
         "\"first.txt\": the central directory places it where the archive holds no entry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = path("program");
        writeWholeFile(archive, c.bytes);
        const QString target = path("from-program");
        QString error;
        QString reason;
        const bool extracted = ExtractArchiveFiles(archive, {}, target, true, true, error, nullptr, {}, {}, {}, {}, &reason);
        if (!c.reason) {
            EXPECT_TRUE(extracted) << error.toStdString() << " " << reason.toStdString();
            EXPECT_TRUE(readWholeFile(target + "/last.txt").startsWith("NEW"));
        } else {
            EXPECT_FALSE(extracted);
            EXPECT_EQ(error, QString::fromLatin1(kArchiveCannotBeOpenedText));
            EXPECT_TRUE(reason.startsWith(QString::fromLatin1(c.reason))) << reason.toStdString();
            EXPECT_TRUE(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        }
        QDir(target).removeRecursively();
    }
}

// A 7z archive stored in a zip behind a program is the zip's data, wherever it lies: a
// file that is a whole zip is read as that zip, whatever its entries hold.
TEST_F(ZipDirectoryTest, ASevenZipStoredInAZipBehindAProgramIsTheZipsData)
{
    QByteArray startHeader = QByteArray("7z\xBC\xAF\x27\x1C\x00\x04", 8) + QByteArray(4, '\0') + QByteArray(20, '\0');
    startHeader.replace(8, 4, littleEndianBytes(crc32Of(startHeader.mid(12)), 4));
    const QByteArray zip = handMadeZip("inner.7z", startHeader, {});
    const struct {
        const char* what;
        qsizetype programSize;
        bool reads;
    } cases[] = {
        {"close behind the program", 0x1000, true},
        {"where the reader looks for a self-extractor's archive", 0x30000, true},
        {"beyond that", 0x70000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = path("program.exe");
        writeWholeFile(archive, QByteArray("MZ") + QByteArray(c.programSize - 2, '\0') + zip);
        const QString target = path("from-program");
        QString error;
        QString reason;
        const bool extracted = ExtractArchiveFiles(archive, {}, target, true, true, error, nullptr, {}, {}, {}, {}, &reason);
        if (c.reads) {
            EXPECT_TRUE(extracted) << error.toStdString() << " " << reason.toStdString();
            EXPECT_EQ(readWholeFile(target + "/inner.7z"), startHeader);
        } else {
            EXPECT_FALSE(extracted);
            EXPECT_EQ(reason, QStringLiteral("a 7z archive behind a program (a self-extractor) is not read"));
        }
        QDir(target).removeRecursively();
    }
}

// An entry whose size was damaged to 0 in both headers would extract as an empty file:
// its CRC, the bytes stored behind it, or deflated bytes that are more than a stream of
// nothing show the damage.
TEST_F(ZipDirectoryTest, AnEntryDeclaredEmptyThatIsNotIsRefusedAsDamaged)
{
    const struct {
        const char* what;
        HandMadeEntry entry;
        const char* reason; // how the refusal goes on behind the entry's name, or nullptr
    } cases[] = {
        {"a truly empty entry", {"empty.txt", "empty.txt", {}, {}, QByteArray()}, nullptr},
        {"its size damaged to 0, its CRC left",
         {"file.txt", "file.txt", {}, {}, "hand made\n", false, 0u, std::nullopt},
         ": it is declared empty, but its CRC is "},
        {"its size and CRC damaged to 0, the data stored behind it",
         {"file.txt", "file.txt", {}, {}, "hand made\n", false, 0u, 0u},
         ": it is declared empty, but 10 bytes are stored behind it: its data is damaged"},
        // As zlib ends a stream of nothing.
        {"a truly empty deflated entry",
         {"empty.txt", "empty.txt", {}, {}, QByteArray(), false, std::nullopt, std::nullopt, QByteArray("\x03\x00", 2)},
         nullptr},
        {"deflated, its size and CRC damaged to 0",
         {"file.txt", "file.txt", {}, {}, "hand made\n", false, 0u, 0u, storedDeflate("hand made\n")},
         ": it is declared empty, but its deflated data unpacks to bytes: its data is damaged"},
        {"deflated, a stream of nothing shorter than its packed size",
         {"file.txt", "file.txt", {}, {}, QByteArray(), false, std::nullopt, std::nullopt, QByteArray("\x03\x00junk", 6)},
         ": it is declared empty, but its deflated data ends after 2 of its 6 bytes: its data is damaged"},
        {"deflated, its size and CRC damaged to 0, its stream cut short",
         {"file.txt", "file.txt", {}, {}, "hand made\n", false, 0u, 0u, storedDeflate("hand made\n").left(4)},
         ": it is declared empty, but its 4 bytes of deflated data are no whole deflate stream: its data is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = path("damaged.zip");
        writeWholeFile(archive, handMadeZip(c.entry));
        const QString target = path("damaged");
        QString error;
        QString reason;
        const bool extracted = ExtractArchiveFiles(archive, {}, target, true, true, error, nullptr, {}, {}, {}, {}, &reason);
        if (!c.reason) {
            EXPECT_TRUE(extracted) << error.toStdString() << " " << reason.toStdString();
            EXPECT_TRUE(QFileInfo(target + "/" + QString::fromLatin1(c.entry.localName)).isFile());
        } else {
            EXPECT_FALSE(extracted);
            EXPECT_EQ(error, ArchiveErrorText(VAQ_ERROR_DAMAGED_DATA));
            EXPECT_TRUE(reason.startsWith("\"file.txt\"" + QString::fromLatin1(c.reason))) << reason.toStdString();
            EXPECT_TRUE(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        }
        QDir(target).removeRecursively();
    }
}

} // namespace
} // namespace tarn::archive::testing
