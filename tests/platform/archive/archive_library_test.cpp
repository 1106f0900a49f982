// The library's C calls: listing, extraction, their error codes and callbacks.
#include "platform/archive/archive_library.h"
#include "tests/platform/archive/archive_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace tarn::archive::testing {
namespace {

// Holds the fields of one listed entry, with the name copied into an owned string.
struct Listed {
    std::string name;
    uint64_t size;
    uint64_t fileTime;
    uint32_t attributes;
};

// Lists through the C call; the error code when it fails.
struct Listing {
    bool ok = false;
    int32_t error = 0;
    std::vector<Listed> entries;
};

// Lists an archive through OpenListArchive and copies every entry into Listing before
// CloseListArchive, so nothing is read through first after the close. On failure it reads this
// thread's error code instead.
Listing listThrough(const QString& archive, const char* password = nullptr, VaqPasswordCallback callback = nullptr)
{
    Listing result;
    VaqListEntry* first = nullptr;
    // count starts at -1, so the check below shows that a failed open wrote 0 and did not leave
    // the value as it was.
    int32_t count = -1;
    VaqListHandle list = OpenListArchive(QFile::encodeName(archive).constData(), 0, callback, 0, 0, 0, password,
        &first, &count);
    if (!list) {
        result.error = GetLastArchiveError(0);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(first, nullptr);
        return result;
    }
    result.ok = true;
    for (int32_t i = 0; i < count; ++i)
        result.entries.push_back({ first[i].name, first[i].size, first[i].fileTime, first[i].attributes });
    CloseListArchive(list);
    return result;
}

// Runs ExtractArchive with the given callbacks. A target list is built only when names are given,
// and nullptr asks for every entry. The tests treat a nonzero return as success.
int32_t extractThrough(const QString& archive, const QString& target, const std::vector<const char*>* names = nullptr,
    int32_t withoutPaths = 0, const char* password = nullptr, VaqProgressCallback progress = nullptr,
    VaqFileCallback file = nullptr, VaqOverwriteCallback overwrite = nullptr, VaqPasswordCallback ask = nullptr)
{
    // Value-initialised, so every field not set below is zero.
    TSZW_TARGETFILES wanted {};
    if (names) {
        wanted.names = names->data();
        wanted.count = static_cast<int32_t>(names->size());
    }
    // The encoded paths live in locals, so their constData pointers stay valid through the call.
    const QByteArray archivePath = QFile::encodeName(archive);
    const QByteArray targetPath = QFile::encodeName(target);
    return ExtractArchive(archivePath.constData(), 1, targetPath.constData(), names ? &wanted : nullptr, withoutPaths,
        password, ask, progress, file, overwrite);
}

class ArchiveLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }

    // A folder, a 9-byte text with CR LF, a 70000-byte file and an empty file; the 70000 bytes
    // give the writer real data to compress.
    std::vector<FixtureEntry> sampleEntries() const
    {
        return { folder("docs/"), file("docs/readme.txt", "read me\r\n"), file("bin/tool.dat", QByteArray(70000, 'x')),
            file("empty.txt", {}) };
    }

    QTemporaryDir dir;
};

// The fixture time of 1,600,000,000 s after 1970 in 100 ns units since 1601: (1,600,000,000 +
// 11,644,473,600) × 10,000,000 = 132,444,736,000,000,000.
constexpr uint64_t kSampleFileTime = (1'600'000'000ull + 11'644'473'600ull) * 10'000'000ull;

TEST_F(ArchiveLibraryTest, ListsNamesSizesTimesAndAttributesOfBothFormats)
{
    // Both formats write the same path in turn, and each round removes it at the end.
    for (FixtureFormat format : { FixtureFormat::SevenZip, FixtureFormat::Zip }) {
        SCOPED_TRACE(static_cast<int>(format));
        const QString archive = path("sample.arc");
        writeArchive(archive, format, sampleEntries());
        const Listing listing = listThrough(archive);
        ASSERT_TRUE(listing.ok) << listing.error;
        ASSERT_EQ(listing.entries.size(), 4u);
        std::map<std::string, Listed> byName;
        for (const Listed& entry : listing.entries)
            byName[entry.name] = entry;
        ASSERT_TRUE(byName.count("docs/readme.txt"));
        EXPECT_EQ(byName["docs/readme.txt"].size, 9u);
        // A plain file must carry exactly the archive attribute and no other bit.
        EXPECT_EQ(byName["docs/readme.txt"].attributes, VAQ_ATTRIBUTE_ARCHIVE);
        EXPECT_EQ(byName["docs/readme.txt"].fileTime, kSampleFileTime);
        EXPECT_EQ(byName["bin/tool.dat"].size, 70000u);
        EXPECT_EQ(byName["empty.txt"].size, 0u);
        ASSERT_TRUE(byName.count("docs/")) << "folder entries are listed with their trailing slash";
        EXPECT_TRUE(byName["docs/"].attributes & VAQ_ATTRIBUTE_DIRECTORY);
        QFile::remove(archive);
    }
}

TEST_F(ArchiveLibraryTest, NamesBeyondAsciiAreUtf8WhateverTheLocale)
{
    // The folder and file names hold multi-byte UTF-8 characters, so listing must hand back the
    // same bytes and extraction must find the entry by them.
    const std::string name = "donn\xc3\xa9\x65s/Fran\xc3\xa7\x61is \xe2\x82\xac.txt"; // données/Français €.txt
    for (FixtureFormat format : { FixtureFormat::SevenZip, FixtureFormat::Zip }) {
        SCOPED_TRACE(static_cast<int>(format));
        const QString archive = path("names.arc");
        writeArchive(archive, format, { file(name, "texte") });
        const Listing listing = listThrough(archive);
        ASSERT_TRUE(listing.ok) << listing.error;
        ASSERT_EQ(listing.entries.size(), 1u);
        EXPECT_EQ(listing.entries[0].name, name);
        const std::vector<const char*> wanted { name.c_str() };
        ASSERT_NE(extractThrough(archive, path("out"), &wanted), 0) << GetLastArchiveError(0);
        // The on-disk name is read back through QString::fromUtf8, so the file must have been
        // created with the same UTF-8 name.
        EXPECT_EQ(readWholeFile(path("out/") + QString::fromUtf8(name.c_str())), "texte");
        QDir(path("out")).removeRecursively();
        QFile::remove(archive);
    }
}

TEST_F(ArchiveLibraryTest, AnEmptyArchiveListsNoEntries)
{
    // An archive with no entries must still open and list zero entries, not fail.
    writeArchive(path("empty.7z"), FixtureFormat::SevenZip, {});
    const Listing listing = listThrough(path("empty.7z"));
    EXPECT_TRUE(listing.ok);
    EXPECT_TRUE(listing.entries.empty());
}

TEST_F(ArchiveLibraryTest, ArchivesThatCannotBeListedGiveTheirCode)
{
    writeArchive(path("sample.7z"), FixtureFormat::SevenZip, sampleEntries());
    const QByteArray sevenZip = readWholeFile(path("sample.7z"));
    // The first half of a real 7z, so the start of the file looks right but the rest is missing.
    writeWholeFile(path("truncated.7z"), sevenZip.left(sevenZip.size() / 2));
    writeWholeFile(path("garbage.7z"), QByteArray(4096, '\x5a'));
    writeWholeFile(path("zero.7z"), {});
    writeArchive(path("sample.tar"), FixtureFormat::Tar, sampleEntries());
    // A folder that carries an archive name must give the same code as a missing file.
    QDir(dir.path()).mkdir("folder.7z");

    const struct {
        const char* name;
        int32_t error;
    } cases[] = {
        { "missing.7z", VAQ_ERROR_NOT_FOUND },
        { "folder.7z", VAQ_ERROR_NOT_FOUND },
        { "truncated.7z", VAQ_ERROR_CANNOT_OPEN },
        { "garbage.7z", VAQ_ERROR_CANNOT_OPEN },
        { "zero.7z", VAQ_ERROR_CANNOT_OPEN },
        { "sample.tar", VAQ_ERROR_CANNOT_OPEN },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Listing listing = listThrough(path(c.name));
        EXPECT_FALSE(listing.ok);
        EXPECT_EQ(listing.error, c.error);
    }
    // An empty path also gives the not-found code.
    const Listing nothing = listThrough(QString());
    EXPECT_EQ(nothing.error, VAQ_ERROR_NOT_FOUND);
}

TEST_F(ArchiveLibraryTest, ThePasswordDecidesWhetherAnEncryptedZipOpens)
{
    const struct {
        FixtureFormat format;
        const char* password;
        bool opens;
    } cases[] = {
        { FixtureFormat::ZipAes256, "s3cret", true },
        { FixtureFormat::ZipAes256, "wrong", false },
        { FixtureFormat::ZipAes256, nullptr, false },
        { FixtureFormat::ZipAes256, "", false },
        { FixtureFormat::ZipAes128, "s3cret", true },
        { FixtureFormat::ZipAes128, "S3CRET", false },
        { FixtureFormat::ZipTraditional, "s3cret", true },
        { FixtureFormat::ZipTraditional, nullptr, false },
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << round << " password " << (c.password ? c.password : "(none)"));
        const QString archive = path(QString("locked%1.zip").arg(round++));
        // Every case writes its own archive with "s3cret". A wrong, missing, empty or differently
        // cased password must fail at open with the cannot-open code.
        writeArchive(archive, c.format, { file("setup/data.bin", QByteArray(3000, 'd')) }, "s3cret");
        const Listing listing = listThrough(archive, c.password);
        EXPECT_EQ(listing.ok, c.opens);
        if (!c.opens) {
            EXPECT_EQ(listing.error, VAQ_ERROR_CANNOT_OPEN);
        }
    }
}

// The password callback's record, reset by each test that uses it.
std::atomic<int> passwordAsks { 0 };
// nullptr makes answerPassword decline, as a user who gives no password would.
const char* passwordAnswer = nullptr;

// Counts each call. It returns 0 when there is no answer; otherwise it copies the answer into the
// buffer and returns 1. snprintf cuts the answer to fit VAQ_PASSWORD_BUFFER_SIZE, terminator
// included.
int32_t answerPassword(char* buffer)
{
    ++passwordAsks;
    if (!passwordAnswer)
        return 0;
    std::snprintf(buffer, VAQ_PASSWORD_BUFFER_SIZE, "%s", passwordAnswer);
    return 1;
}

// The cases show that a working given password never calls the callback. Otherwise the callback is
// asked exactly once, even when its answer fails too, for both listing and extraction.
TEST_F(ArchiveLibraryTest, ThePasswordCallbackIsAskedOnceWhenTheGivenPasswordFails)
{
    const QString archive = path("locked.zip");
    writeArchive(archive, FixtureFormat::ZipAes256, { file("a.txt", "alpha"), file("b.txt", "beta") }, "s3cret");
    const struct {
        const char* given;
        const char* answer;
        bool opens;
        int asks;
    } cases[] = {
        { "s3cret", "unused", true, 0 },
        { nullptr, "s3cret", true, 1 },
        { "wrong", "s3cret", true, 1 },
        { "wrong", "still wrong", false, 1 },
        { nullptr, nullptr, false, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.given ? c.given : "(none)") << " / " << (c.answer ? c.answer : "(none)"));
        passwordAsks = 0;
        passwordAnswer = c.answer;
        const Listing listing = listThrough(archive, c.given, answerPassword);
        EXPECT_EQ(listing.ok, c.opens);
        EXPECT_EQ(passwordAsks.load(), c.asks);

        // The counter is reset so the extraction's asks are counted apart from the listing's.
        passwordAsks = 0;
        const QString target = path("out");
        const int32_t extracted = extractThrough(archive, target, nullptr, 0, c.given, nullptr, nullptr, nullptr,
            answerPassword);
        EXPECT_EQ(extracted != 0, c.opens);
        EXPECT_EQ(passwordAsks.load(), c.asks);
        if (c.opens) {
            EXPECT_EQ(readWholeFile(target + "/b.txt"), "beta");
        } else {
            // A locked archive that stays closed leaves the cannot-open code for this thread.
            EXPECT_EQ(GetLastArchiveError(0), VAQ_ERROR_CANNOT_OPEN);
        }
        QDir(target).removeRecursively();
    }
}

TEST_F(ArchiveLibraryTest, ExtractsEveryEntryOfBothFormatsWithTheirFolders)
{
    for (FixtureFormat format : { FixtureFormat::SevenZip, FixtureFormat::Zip, FixtureFormat::ZipAes256 }) {
        SCOPED_TRACE(static_cast<int>(format));
        const QString archive = path("sample.arc");
        writeArchive(archive, format, sampleEntries(), "pw");
        // The nested target does not exist yet, so extraction must create the whole path.
        const QString target = path("target/nested");
        ASSERT_NE(extractThrough(archive, target, nullptr, 0, "pw"), 0) << GetLastArchiveError(0);
        EXPECT_EQ(readWholeFile(target + "/docs/readme.txt"), "read me\r\n");
        EXPECT_EQ(readWholeFile(target + "/bin/tool.dat"), QByteArray(70000, 'x'));
        EXPECT_TRUE(QFileInfo(target + "/empty.txt").isFile());
        // The modification time written into the archive must be restored on the extracted file.
        EXPECT_EQ(QFileInfo(target + "/docs/readme.txt").lastModified().toSecsSinceEpoch(), 1'600'000'000);
        // Exactly docs, bin and empty.txt, hidden entries included, so no temporary file is left
        // beside them.
        EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3)
            << "no temporary files stay behind";
        QDir(path("target")).removeRecursively();
        QFile::remove(archive);
    }
}

TEST_F(ArchiveLibraryTest, ExtractingAgainIntoTheSameFolderReplacesTheFiles)
{
    // A setup run again unpacks its resources over the ones it left before.
    for (FixtureFormat format : { FixtureFormat::SevenZip, FixtureFormat::Zip }) {
        SCOPED_TRACE(static_cast<int>(format));
        const QString archive = path("sample.arc");
        writeArchive(archive, format, sampleEntries());
        ASSERT_NE(extractThrough(archive, path("again")), 0) << GetLastArchiveError(0);
        // Changes one extracted file so the second run shows it was replaced, not skipped.
        writeWholeFile(path("again/docs/readme.txt"), "changed since");
        ASSERT_NE(extractThrough(archive, path("again")), 0) << GetLastArchiveError(0);
        EXPECT_EQ(readWholeFile(path("again/docs/readme.txt")), "read me\r\n");
        QFile::remove(archive);
    }
}

TEST_F(ArchiveLibraryTest, ExtractsOnlyTheWantedEntries)
{
    writeArchive(path("sample.7z"), FixtureFormat::SevenZip, sampleEntries());
    const std::vector<const char*> wanted { "bin/tool.dat" };
    // Only the wanted file is written; the folder entry docs/ and the other files are skipped.
    ASSERT_NE(extractThrough(path("sample.7z"), path("out"), &wanted), 0);
    EXPECT_TRUE(QFileInfo(path("out/bin/tool.dat")).isFile());
    EXPECT_FALSE(QFileInfo::exists(path("out/docs")));
    EXPECT_FALSE(QFileInfo::exists(path("out/empty.txt")));

    const std::vector<const char*> none;
    // An empty wanted list still counts as success.
    EXPECT_NE(extractThrough(path("sample.7z"), path("none"), &none), 0);
    EXPECT_TRUE(QDir(path("none")).isEmpty());
}

TEST_F(ArchiveLibraryTest, WithoutPathsPutsEveryFileIntoTheTargetFolder)
{
    writeArchive(path("sample.zip"), FixtureFormat::Zip, sampleEntries());
    // withoutPaths = 1 drops the folders from every entry path, and the folder entry docs/ makes
    // no folder.
    ASSERT_NE(extractThrough(path("sample.zip"), path("flat"), nullptr, 1), 0);
    QStringList names = QDir(path("flat")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    names.sort();
    EXPECT_EQ(names, QStringList({ "empty.txt", "readme.txt", "tool.dat" }));
}

TEST_F(ArchiveLibraryTest, WantedListsThatCannotBeMetFailBeforeWriting)
{
    writeArchive(path("sample.7z"), FixtureFormat::SevenZip, sampleEntries());
    const struct {
        std::vector<const char*> names;
        int32_t error;
    } cases[] = {
        { { "docs/readme.txt", "docs/missing.txt" }, VAQ_ERROR_NAME_NOT_IN_ARCHIVE },
        { { "DOCS/README.TXT" }, VAQ_ERROR_NAME_NOT_IN_ARCHIVE },
        { { "docs/readme.txt", "" }, VAQ_ERROR_ILLEGAL_NAME },
        { { nullptr }, VAQ_ERROR_ILLEGAL_NAME },
    };
    // Every case must fail before anything is written. Names are matched exactly, with case, and
    // an empty or null name is illegal even beside a valid one.
    for (const auto& c : cases) {
        EXPECT_EQ(extractThrough(path("sample.7z"), path("out"), &c.names), 0);
        EXPECT_EQ(GetLastArchiveError(0), c.error);
        // readme.txt is a valid name in the first and third cases, yet it must not appear, which
        // shows the list is checked before any writing starts.
        EXPECT_FALSE(QFileInfo::exists(path("out/docs/readme.txt")));
    }
}

TEST_F(ArchiveLibraryTest, MissingAndBrokenArchivesFailToExtract)
{
    writeArchive(path("stored.zip"), FixtureFormat::ZipStored,
        { file("first.txt", "first file body"), file("second.txt", "SECOND-FILE-BODY") });
    // Inverting the stored body of the second file makes its data check fail while the first file
    // stays sound.
    spoilFirst(path("stored.zip"), "SECOND-FILE-BODY");
    writeWholeFile(path("garbage.7z"), QByteArray(512, '\x01'));
    const struct {
        const char* archive;
        int32_t error;
    } cases[] = {
        { "missing.7z", VAQ_ERROR_NOT_FOUND },
        { "garbage.7z", VAQ_ERROR_CANNOT_OPEN },
        { "stored.zip", VAQ_ERROR_DAMAGED_DATA },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        // All cases share "out". The missing and garbage archives fail before they write anything,
        // so only stored.zip leaves files there.
        EXPECT_EQ(extractThrough(path(c.archive), path("out")), 0);
        EXPECT_EQ(GetLastArchiveError(0), c.error);
    }
    EXPECT_EQ(readWholeFile(path("out/first.txt")), "first file body") << "files before the damage stay";
    EXPECT_FALSE(QFileInfo::exists(path("out/second.txt"))) << "a damaged file is not left half-written";
}

TEST_F(ArchiveLibraryTest, ADamagedEntryLeavesTheFileItWouldReplaceUntouched)
{
    writeArchive(path("stored.zip"), FixtureFormat::ZipStored, { file("config.ini", "NEW-CONTENT-OF-THE-FILE") });
    spoilFirst(path("stored.zip"), "NEW-CONTENT-OF-THE-FILE");
    QDir().mkpath(path("out"));
    writeWholeFile(path("out/config.ini"), "old content");
    EXPECT_EQ(extractThrough(path("stored.zip"), path("out")), 0);
    // The spoiled entry is never written over config.ini, and no temporary file is left beside it.
    EXPECT_EQ(readWholeFile(path("out/config.ini")), "old content");
    EXPECT_EQ(QDir(path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { "config.ini" });
}

// The ten arguments of each overwrite question, in call order.
std::vector<std::array<int32_t, 10>> overwriteQuestions;
// The answer answerOverwrite returns; each case sets it before extracting.
int32_t overwriteAnswer = VAQ_OVERWRITE_REPLACE;

int32_t answerOverwrite(int32_t v0, int32_t v1, int32_t v2, int32_t v3, int32_t v4, int32_t v5, int32_t v6, int32_t v7,
    int32_t v8, int32_t v9)
{
    overwriteQuestions.push_back({ v0, v1, v2, v3, v4, v5, v6, v7, v8, v9 });
    return overwriteAnswer;
}

// REPLACE and KEEP both succeed. Any other value, such as 0 or 7, stops the run with the stopped
// code and leaves the file on disk.
TEST_F(ArchiveLibraryTest, TheOverwriteAnswerDecidesAboutExistingFiles)
{
    writeArchive(path("sample.zip"), FixtureFormat::Zip, { file("keep/a.txt", "from archive"), file("b.txt", "new b") });
    const struct {
        int32_t answer;
        bool succeeds;
        QByteArray afterwards;
    } cases[] = {
        { VAQ_OVERWRITE_REPLACE, true, "from archive" },
        { VAQ_OVERWRITE_KEEP, true, "on disk" },
        { 0, false, "on disk" },
        { 7, false, "on disk" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        QDir(path("out")).removeRecursively();
        QDir().mkpath(path("out/keep"));
        writeWholeFile(path("out/keep/a.txt"), "on disk");
        overwriteQuestions.clear();
        overwriteAnswer = c.answer;
        EXPECT_EQ(extractThrough(path("sample.zip"), path("out"), nullptr, 0, nullptr, nullptr, nullptr,
                      answerOverwrite) != 0,
            c.succeeds);
        if (!c.succeeds) {
            EXPECT_EQ(GetLastArchiveError(0), VAQ_ERROR_STOPPED);
        }
        EXPECT_EQ(readWholeFile(path("out/keep/a.txt")), c.afterwards);
        // Only keep/a.txt exists before extraction; b.txt is new and raises no question.
        ASSERT_EQ(overwriteQuestions.size(), 1u) << "only the existing file is asked about";
        const auto& q = overwriteQuestions.front();
        // "on disk" is 7 bytes and "from archive" is 12, which gives the sizes at q[0] and q[4].
        EXPECT_EQ(q[0], 7) << "size on disk";
        EXPECT_EQ(q[4], 12) << "size of the entry";
        // The entry time arrives as a low half in q[6] and a high half in q[7]. Casting each to
        // uint32 first stops a negative low half from spreading sign bits into the high word.
        const uint64_t entryTime = static_cast<uint32_t>(q[6]) | (static_cast<uint64_t>(static_cast<uint32_t>(q[7])) << 32);
        EXPECT_EQ(entryTime, kSampleFileTime);
    }
    // Without a callback an existing file is replaced.
    writeWholeFile(path("out/keep/a.txt"), "on disk");
    ASSERT_NE(extractThrough(path("sample.zip"), path("out")), 0);
    EXPECT_EQ(readWholeFile(path("out/keep/a.txt")), "from archive");
}

TEST_F(ArchiveLibraryTest, AFolderInTheWayOfAFileFailsTheExtraction)
{
    writeArchive(path("sample.zip"), FixtureFormat::Zip, { file("data", "a file named like a folder") });
    // A folder with content sits where the file "data" would go. The run must fail with the
    // cannot-write code and leave the folder in place.
    QDir().mkpath(path("out/data/inner"));
    EXPECT_EQ(extractThrough(path("sample.zip"), path("out")), 0);
    EXPECT_EQ(GetLastArchiveError(0), VAQ_ERROR_CANNOT_WRITE);
    EXPECT_TRUE(QFileInfo(path("out/data/inner")).isDir());
}

struct ProgressCall {
    std::string name;
    int64_t done;
    int64_t total;
};
std::vector<ProgressCall> progressCalls;
// recordProgress returns 0, meaning stop, once the number of recorded calls reaches this value;
// SIZE_MAX never stops.
size_t progressStopAt = SIZE_MAX;

int32_t recordProgress(const char* name, int64_t done, int64_t total)
{
    progressCalls.push_back({ name, done, total });
    return progressCalls.size() >= progressStopAt ? 0 : 1;
}

TEST_F(ArchiveLibraryTest, ProgressCoversAllFilesAndCanStopTheExtraction)
{
    // Just over 3 MiB, so the large file gives several progress calls before two.txt starts.
    const QByteArray big(3 * 1024 * 1024 + 17, 'b');
    writeArchive(path("sample.7z"), FixtureFormat::SevenZip, { file("one.bin", big), file("two.txt", "two") });
    progressCalls.clear();
    progressStopAt = SIZE_MAX;
    ASSERT_NE(extractThrough(path("sample.7z"), path("out"), nullptr, 0, nullptr, recordProgress), 0);
    ASSERT_GE(progressCalls.size(), 3u);
    EXPECT_EQ(progressCalls.front().name, "one.bin");
    EXPECT_EQ(progressCalls.front().done, 0);
    EXPECT_EQ(progressCalls.back().name, "two.txt");
    // done counts across files, so two.txt starts at the full size of one.bin.
    EXPECT_EQ(progressCalls.back().done, big.size()) << "two.txt begins after all of one.bin";
    for (size_t i = 0; i < progressCalls.size(); ++i) {
        // total is the sum of both file sizes, big.size() + 3, in every call.
        EXPECT_EQ(progressCalls[i].total, big.size() + 3);
        if (i > 0) {
            EXPECT_GE(progressCalls[i].done, progressCalls[i - 1].done);
        }
    }

    progressCalls.clear();
    // Stops on the second call, while one.bin is still being written.
    progressStopAt = 2;
    EXPECT_EQ(extractThrough(path("sample.7z"), path("stopped"), nullptr, 0, nullptr, recordProgress), 0);
    EXPECT_EQ(GetLastArchiveError(0), VAQ_ERROR_STOPPED);
    EXPECT_FALSE(QFileInfo::exists(path("stopped/one.bin")));
    EXPECT_FALSE(QFileInfo::exists(path("stopped/two.txt")));
    // A stopped run leaves nothing at all in the target, not even part of a file.
    EXPECT_EQ(QDir(path("stopped")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 0);
}

std::vector<std::pair<int32_t, int32_t>> fileCalls;

// Returns 0 to stop after the first file; goOnAfterEachFile returns 1 to go on.
int32_t stopAfterFirstFile(int32_t index, int32_t count)
{
    fileCalls.emplace_back(index, count);
    return 0;
}

int32_t goOnAfterEachFile(int32_t index, int32_t count)
{
    fileCalls.emplace_back(index, count);
    return 1;
}

TEST_F(ArchiveLibraryTest, TheFileCallbackCountsFilesAndCanStop)
{
    writeArchive(path("sample.zip"), FixtureFormat::Zip, { file("a", "1"), folder("d/"), file("d/b", "2") });
    fileCalls.clear();
    ASSERT_NE(extractThrough(path("sample.zip"), path("out"), nullptr, 0, nullptr, nullptr, goOnAfterEachFile), 0);
    // The folder at index 1 raises no call; only the files at 0 and 2 of 3 entries are reported.
    EXPECT_EQ(fileCalls, (std::vector<std::pair<int32_t, int32_t>> { { 0, 3 }, { 2, 3 } }));

    fileCalls.clear();
    EXPECT_EQ(extractThrough(path("sample.zip"), path("stopped"), nullptr, 0, nullptr, nullptr, stopAfterFirstFile), 0);
    EXPECT_EQ(GetLastArchiveError(0), VAQ_ERROR_STOPPED);
    EXPECT_EQ(fileCalls.size(), 1u);
    // Stopping after the first file means d/b is never created.
    EXPECT_FALSE(QFileInfo::exists(path("stopped/d/b")));
}

TEST_F(ArchiveLibraryTest, ARelativeArchivePathIsTakenFromTheCallersFolderWhichStaysPut)
{
    writeArchive(path("sample.7z"), FixtureFormat::SevenZip, sampleEntries());
    const QString before = QDir::currentPath();
    // The relative archive path and target below are resolved against this folder.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const int32_t extracted = extractThrough("sample.7z", "relative-out");
    // The call must leave the current folder where it was.
    EXPECT_EQ(QDir::currentPath(), dir.path());
    // The old folder is restored before the ASSERT, so a failure cannot leave the process in the
    // temporary folder.
    QDir::setCurrent(before);
    ASSERT_NE(extracted, 0) << GetLastArchiveError(0);
    EXPECT_TRUE(QFileInfo(path("relative-out/docs/readme.txt")).isFile());
}

TEST_F(ArchiveLibraryTest, AnUnwritableTargetFails)
{
    writeArchive(path("sample.7z"), FixtureFormat::SevenZip, sampleEntries());
    writeWholeFile(path("plain-file"), "not a folder");
    // A target below a plain file cannot be created, giving the cannot-write code; an empty target
    // gives the general code instead.
    EXPECT_EQ(extractThrough(path("sample.7z"), path("plain-file/sub")), 0);
    EXPECT_EQ(GetLastArchiveError(0), VAQ_ERROR_CANNOT_WRITE);
    EXPECT_EQ(extractThrough(path("sample.7z"), QString()), 0);
    EXPECT_EQ(GetLastArchiveError(0), VAQ_ERROR_GENERAL);
}

TEST_F(ArchiveLibraryTest, ErrorCodesBelongToTheThreadThatFailed)
{
    EXPECT_EQ(listThrough(path("missing.7z")).error, VAQ_ERROR_NOT_FOUND);
    int32_t seenElsewhere = -1;
    // Another thread that has made no call reads 0, and this thread's code is unchanged
    // afterwards.
    std::thread other([&] { seenElsewhere = GetLastArchiveError(0); });
    other.join();
    EXPECT_EQ(seenElsewhere, 0);
    EXPECT_EQ(GetLastArchiveError(0), VAQ_ERROR_NOT_FOUND);
}

} // namespace
} // namespace tarn::archive::testing
