// The setup program's archive routines: their texts, defaults and lists.
#include "platform/archive/archive_library.h"
#include "platform/archive/archive_wrapper.h"
#include "tests/platform/archive/archive_fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace tarn::archive::testing {
namespace {

const QString kNotFound = "The archive file was not found";
const QString kCannotOpen = "The archive cannot be opened: unsupported archive or incorrect password";

// Each test gets a fresh temporary folder that QTemporaryDir removes with the fixture, so archives
// and extraction targets from one test never meet another's.
class ArchiveWrapperTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

TEST_F(ArchiveWrapperTest, ListsAndExtractsA7zArchive)
{
    writeArchive(path("media.7z"), FixtureFormat::SevenZip,
        { folder("media/"), file("media/setup.ini", "[Setup]\r\n"), file("media/data/payload.bin", QByteArray(5000, 'p')) });
    // Both outputs start with stale values, so the checks below show that a successful listing
    // clears the error and replaces the names rather than appending to them.
    QString error = "stale";
    QStringList names { "stale" };
    QStringList attributes, firstSizes, secondSizes;
    ASSERT_TRUE(ListArchiveFiles(path("media.7z"), {}, error, &names, &attributes, &firstSizes, &secondSizes));
    EXPECT_TRUE(error.isEmpty());
    // The lists run side by side, one line per entry, in the archive's order.
    ASSERT_EQ(names.size(), 3);
    ASSERT_EQ(attributes.size(), 3);
    ASSERT_EQ(firstSizes.size(), 3);
    QStringList lines;
    for (qsizetype i = 0; i < names.size(); ++i)
        lines << names[i] + " " + attributes[i] + " " + firstSizes[i] + " " + secondSizes[i];
    lines.sort();
    // Sorting makes the check independent of entry order. The folder shows attribute 16 and the
    // files 32. The second size is 0 for every entry, and setup.ini's size is 9: seven bytes of
    // "[Setup]" plus "\r\n".
    EXPECT_EQ(lines, QStringList({ "media/ 16 0 0", "media/data/payload.bin 32 5000 0", "media/setup.ini 32 9 0" }));

    // The two true flags keep the entries' folders and overwrite existing files, so the payload
    // lands under support/media/data.
    ASSERT_TRUE(ExtractArchiveFiles(path("media.7z"), {}, path("support"), true, true, error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(readWholeFile(path("support/media/data/payload.bin")), QByteArray(5000, 'p'));
}

TEST_F(ArchiveWrapperTest, AnAesZipOpensOnlyWithItsPassword)
{
    for (FixtureFormat format : { FixtureFormat::ZipAes256, FixtureFormat::ZipTraditional }) {
        // The format's number tells the two loop passes apart in any failure message.
        SCOPED_TRACE(static_cast<int>(format));
        const QString archive = path(format == FixtureFormat::ZipAes256 ? "aes.zip" : "traditional.zip");
        writeArchive(archive, format, { file("block/app.cab", QByteArray(20000, 'c')) }, "Media-Pass");

        QString error;
        QStringList names;
        EXPECT_TRUE(ListArchiveFiles(archive, "Media-Pass", error, &names));
        EXPECT_EQ(names, QStringList { "block/app.cab" });
        EXPECT_TRUE(ExtractArchiveFiles(archive, "Media-Pass", path("right"), true, true, error));
        EXPECT_EQ(readWholeFile(path("right/block/app.cab")), QByteArray(20000, 'c'));

        if (format == FixtureFormat::ZipAes256) {
            // The traditional encryption's one-byte check lets a wrong password
            // through now and then, so only AES is held to failing the listing.
            EXPECT_FALSE(ListArchiveFiles(archive, "wrong", error, &names));
            // The listing reports a bad password with the same text it uses for an unsupported
            // archive.
            EXPECT_EQ(error, kCannotOpen);
            EXPECT_TRUE(names.isEmpty());
            EXPECT_FALSE(ExtractArchiveFiles(archive, "wrong", path("wrong"), true, true, error));
            EXPECT_EQ(error, kCannotOpen);
        }
        // With a file list there is no listing: the extraction itself fails.
        const QStringList fileList { "block/app.cab" };
        EXPECT_FALSE(ExtractArchiveFiles(archive, "wrong", path("wrong"), true, true, error, &fileList));
        // A failed extraction reports a "#" code rather than the listing's text.
        EXPECT_EQ(error, "#1003");
        // The refused extraction leaves no file behind in its target.
        EXPECT_FALSE(QFileInfo::exists(path("wrong/block/app.cab")));
        // Clearing the right folder makes the next format's content check read only what that pass
        // wrote.
        QDir(path("right")).removeRecursively();
    }
}

TEST_F(ArchiveWrapperTest, FailuresGiveTheListingTextsOrTheCode)
{
    writeWholeFile(path("broken.7z"), QByteArray("7z\xbc\xaf\x27\x1c but nothing more", 24));
    writeArchive(path("escape.zip"), FixtureFormat::Zip, { file("../escape.txt", "x") });
    writeArchive(path("ok.7z"), FixtureFormat::SevenZip, { file("a.txt", "a") });
    const QStringList missingName { "b.txt" };
    const struct {
        const char* archive;
        const QStringList* fileList;
        QString listText;
        QString extractText;
        // Empty by default, because most cases name no refused entry.
        QString reason = QString(); // the entry refused and why
    } cases[] = {
        { "missing.7z", nullptr, kNotFound, kNotFound },
        { "broken.7z", nullptr, kCannotOpen, kCannotOpen, "the archive ends before its header: it was cut short after 24 bytes" },
        { "escape.zip", nullptr, QString(), "#1005", "\"../escape.txt\" would land outside the target folder" },
        { "ok.7z", &missingName, QString(), "#1008" },
        { "missing.7z", &missingName, kNotFound, "#1001" },
    };
    // The same missing archive gives the not-found text without a file list but code #1001 with
    // one. escape.zip and ok.7z list fine and fail only when extracting.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        QString error;
        QStringList names;
        // The listing succeeds exactly when no listing text is expected, and each listing failure
        // sets that text as the error.
        EXPECT_EQ(ListArchiveFiles(path(c.archive), {}, error, &names), c.listText.isEmpty());
        EXPECT_EQ(error, c.listText);
        // The preset text shows that every extraction overwrites the reason, emptying it when no
        // entry was refused.
        QString reason = QStringLiteral("left over");
        EXPECT_FALSE(ExtractArchiveFiles(path(c.archive), {}, path("out"), true, true, error, c.fileList, {}, {}, {}, {},
            &reason));
        EXPECT_EQ(error, c.extractText);
        EXPECT_EQ(reason, c.reason);
    }
    // "out/../escape.txt" would resolve to escape.txt in the temporary folder itself, so its
    // absence shows the refused entry was never written.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("escape.txt")));
}

TEST_F(ArchiveWrapperTest, WithoutAnOverwriteCallbackTheOverwriteAllFlagDecides)
{
    writeArchive(path("update.zip"), FixtureFormat::Zip, { file("app.ini", "new"), file("added.txt", "added") });
    for (bool overwriteAll : { true, false }) {
        SCOPED_TRACE(overwriteAll);
        QDir(path("out")).removeRecursively();
        QDir().mkpath(path("out"));
        writeWholeFile(path("out/app.ini"), "old");
        QString error;
        // With no overwrite callback, overwriteAll alone decides: true replaces "old" with "new",
        // false keeps "old". The new file added.txt is written either way.
        ASSERT_TRUE(ExtractArchiveFiles(path("update.zip"), {}, path("out"), true, overwriteAll, error));
        EXPECT_EQ(readWholeFile(path("out/app.ini")), overwriteAll ? "new" : "old");
        EXPECT_EQ(readWholeFile(path("out/added.txt")), "added");
    }
}

TEST_F(ArchiveWrapperTest, TheModeFlagKeepsOrDropsTheEntriesFolders)
{
    writeArchive(path("tree.7z"), FixtureFormat::SevenZip, { folder("x/"), file("x/y/z.txt", "z") });
    QString error;
    ASSERT_TRUE(ExtractArchiveFiles(path("tree.7z"), {}, path("kept"), true, true, error));
    EXPECT_TRUE(QFileInfo(path("kept/x/y/z.txt")).isFile());
    // Passing false for the mode flag drops every folder, leaving only z.txt at the top of the
    // target.
    ASSERT_TRUE(ExtractArchiveFiles(path("tree.7z"), {}, path("flat"), false, true, error));
    EXPECT_EQ(QDir(path("flat")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { "z.txt" });
}

TEST_F(ArchiveWrapperTest, CallbacksSeeTheExtractionAndCanStopIt)
{
    writeArchive(path("two.zip"), FixtureFormat::Zip, { file("one.txt", "1"), file("two.txt", "22") });
    QStringList seen;
    // Returning false stops the extraction. The total 3 is the two files' sizes, 1 plus 2, and
    // done is the bytes finished before the named entry. The second call returns false because
    // seen then holds two lines, so two.txt is never written and the error is #1004.
    const ProgressCallback stopAtSecond = [&seen](const QString& name, qint64 done, qint64 total) {
        seen << QString("%1 %2/%3").arg(name).arg(done).arg(total);
        return seen.size() < 2;
    };
    QString error;
    EXPECT_FALSE(ExtractArchiveFiles(path("two.zip"), {}, path("out"), true, true, error, nullptr, stopAtSecond));
    EXPECT_EQ(error, "#1004");
    EXPECT_EQ(seen, QStringList({ "one.txt 0/3", "two.txt 1/3" }));
    EXPECT_TRUE(QFileInfo::exists(path("out/one.txt")));
    EXPECT_FALSE(QFileInfo::exists(path("out/two.txt")));

    int asked = 0;
    // Only one.txt exists in the target, so the callback is asked just once, with one.txt's size
    // of 1. Its keep answer wins over the overwriteAll flag passed as true.
    const OverwriteCallback keepAll = [&asked](const OverwriteQuestion& question) {
        ++asked;
        EXPECT_EQ(question.entrySize, 1u);
        return VAQ_OVERWRITE_KEEP;
    };
    writeWholeFile(path("out/one.txt"), "mine");
    ASSERT_TRUE(ExtractArchiveFiles(path("two.zip"), {}, path("out"), true, true, error, nullptr, {}, keepAll));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(readWholeFile(path("out/one.txt")), "mine");
    EXPECT_EQ(readWholeFile(path("out/two.txt")), "22");
}

TEST_F(ArchiveWrapperTest, AGivenPasswordCallbackAnswersWhenThePasswordIsWrong)
{
    writeArchive(path("locked.zip"), FixtureFormat::ZipAes256, { file("a.txt", "alpha") }, "right");
    int asked = 0;
    const PasswordCallback answer = [&asked]() -> std::optional<QString> {
        ++asked;
        return QString("right");
    };
    QString error;
    // The password "wrong" fails, so the callback's answer is what lets the extraction succeed.
    ASSERT_TRUE(ExtractArchiveFiles(path("locked.zip"), "wrong", path("out"), true, true, error, nullptr, {}, {}, {},
        answer))
        << error.toStdString();
    EXPECT_EQ(readWholeFile(path("out/a.txt")), "alpha");
    EXPECT_EQ(asked, 2) << "once for the listing, once for the extraction";
}

TEST_F(ArchiveWrapperTest, ErrorTextsOfCodesAreHashAndNumber)
{
    // Any code, zero included, becomes "#" followed by its decimal number.
    EXPECT_EQ(ArchiveErrorText(1003), "#1003");
    EXPECT_EQ(ArchiveErrorText(0), "#0");
}

TEST_F(ArchiveWrapperTest, DatesAreLocalTimeInTwoSecondStepsInTheLocalesFormat)
{
    // The previous default locale is restored at the end, so later tests see it again.
    const QLocale previous;
    // US English gives the short date form checked below as "9/13/20".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const qint64 utcSeconds = 1'600'000'001; // 2020-09-13 12:26:41 UTC
    // The expected time is one second earlier because two-second steps take the odd second
    // 1,600,000,001 down to 1,600,000,000.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(utcSeconds - 1, QTimeZone::utc()).toLocalTime();
    // This builds a count of 100-nanosecond ticks since 1601. The 11,644,473,600 seconds separate
    // 1601 from 1970, and the extra 1234 ticks are a fraction of a second that must not show.
    const quint64 fileTime = (static_cast<quint64>(utcSeconds) + 11'644'473'600ull) * 10'000'000ull + 1234;
    const QString text = ArchiveEntryDateText(fileTime);
    EXPECT_EQ(text, QLocale().toString(local.date(), QLocale::ShortFormat) + " " + local.time().toString("h:mm:ss AP"));
    EXPECT_TRUE(text.startsWith("9/13/20")) << text.toStdString();

    // Before 1980 a DOS date has nothing to hold; the listing shows its first day.
    EXPECT_EQ(ArchiveEntryDateText(0), "1/1/80 12:00:00 AM");

    writeArchive(path("dated.zip"), FixtureFormat::Zip, { file("a.txt", "a") });
    QString error;
    QStringList dates;
    // The dates list is the eighth argument; the null pointers skip every other list.
    ASSERT_TRUE(ListArchiveFiles(path("dated.zip"), {}, error, nullptr, nullptr, nullptr, nullptr, &dates));
    // The expected date requires the fixture to stamp its entries at 1,600,000,000 seconds UTC,
    // shown in local time.
    const QDateTime written = QDateTime::fromSecsSinceEpoch(1'600'000'000, QTimeZone::utc()).toLocalTime();
    EXPECT_EQ(dates, QStringList { QLocale().toString(written.date(), QLocale::ShortFormat) + " "
                         + written.time().toString("h:mm:ss AP") });
    QLocale::setDefault(previous);
}

} // namespace
} // namespace tarn::archive::testing
