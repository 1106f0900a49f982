// Archives come from outside: none of their entries may write, or point, outside
// the target folder. Each hostile archive is refused as a whole before anything
// is written.
#include "platform/archive/archive_library.h"
#include "tests/platform/archive/archive_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tarn::archive::testing {
namespace {

// Holds one temporary folder for both the archives and the target; everythingWritten walks that
// whole folder, so a write that climbs above the target still shows up.
class ExtractionSafetyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The target sits two levels down so that climbing out lands in folders
        // the test can watch.
        target = dir.filePath("outside/target");
        // mkpath makes both "outside" and "outside/target", which is why every refused case
        // expects exactly these two entries and nothing more.
        ASSERT_TRUE(QDir().mkpath(target));
    }

    // Each row of a table starts from an empty target folder, so one row's
    // failure cannot spill into the next.
    void resetTarget()
    {
        // removeRecursively deletes the target folder itself, so it must be made again before the
        // next extraction.
        QDir(target).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(target));
    }

    // Returns ExtractArchive's own result: nonzero when the extraction succeeded, 0 when it
    // failed, after which the tests read the code from GetLastArchiveError(0). withoutPaths goes
    // to the fifth argument; the flat-extraction test passes 1 there.
    int32_t extract(const QString& archive, int32_t withoutPaths = 0)
    {
        return ExtractArchive(QFile::encodeName(archive).constData(), 1, QFile::encodeName(target).constData(), nullptr,
            withoutPaths, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    // Everything below the temporary folder except the archives themselves.
    QStringList everythingWritten() const
    {
        QStringList found;
        // Paths come out relative to the temporary folder, e.g. "outside/target/sub/b.txt". Links
        // are listed but never entered, so a link to /etc does not drag /etc into the result.
        // Entries with a zip or 7z suffix are skipped anywhere in the tree, not only the archives.
        std::function<void(const QString&)> walk = [&](const QString& folder) {
            for (const QFileInfo& info :
                QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                if (info.suffix() == "zip" || info.suffix() == "7z")
                    continue;
                found << QDir(dir.path()).relativeFilePath(info.filePath());
                if (info.isDir() && !info.isSymLink())
                    walk(info.filePath());
            }
        };
        walk(dir.path());
        // Sorting makes the comparison independent of the order the directory listing returns.
        found.sort();
        return found;
    }

    QTemporaryDir dir;
    QString target;
};

TEST_F(ExtractionSafetyTest, NamesThatClimbOutOrStartAtTheTopAreRefused)
{
    // Forward and back slash climbs, absolute paths, drive letters and a bare "..". Each one
    // follows a harmless entry, so only a refusal of the whole archive leaves "harmless.txt"
    // unwritten.
    const char* hostileNames[] = {
        "../escaped.txt",
        "sub/../../escaped.txt",
        "../../escaped.txt",
        "..\\escaped.txt",
        "sub\\..\\..\\escaped.txt",
        "/tmp/escaped-from-archive.txt",
        "\\escaped.txt",
        "C:\\escaped.txt",
        "c:escaped.txt",
        "..",
    };
    // Gives every archive its own file name (hostile0.zip, hostile1.7z, ...): ten names in two
    // formats make twenty archives.
    int round = 0;
    for (const char* name : hostileNames) {
        for (FixtureFormat format : { FixtureFormat::Zip, FixtureFormat::SevenZip }) {
            SCOPED_TRACE(::testing::Message() << name << " in format " << static_cast<int>(format));
            resetTarget();
            const QString archive = dir.filePath(QString("hostile%1.%2").arg(round++).arg(
                format == FixtureFormat::Zip ? "zip" : "7z"));
            writeArchive(archive, format, { file("harmless.txt", "first"), file(name, "payload") });
            EXPECT_EQ(extract(archive), 0);
            EXPECT_EQ(GetLastArchiveError(0), VAQ_ERROR_UNSAFE_ENTRY);
            EXPECT_EQ(everythingWritten(), QStringList({ "outside", "outside/target" }));
            // This absolute path lies outside the temporary folder, so everythingWritten cannot
            // see it and it is checked on its own.
            EXPECT_FALSE(QFileInfo::exists("/tmp/escaped-from-archive.txt"));
        }
    }
}

TEST_F(ExtractionSafetyTest, NamesWithHarmlessDotsStayInside)
{
    const QString archive = dir.filePath("dots.zip");
    // "./" and "//" fold away, "..hidden" is a plain name because only a whole ".." component
    // climbs, and the backslash in "dir\\win.txt" is taken as a separator, as the expected
    // "outside/target/dir/win.txt" shows.
    writeArchive(archive, FixtureFormat::Zip,
        { file("./a.txt", "a"), file("sub/./b.txt", "b"), file("sub//c.txt", "c"), file("..hidden", "h"),
            file("dir\\win.txt", "w") });
    // On failure, streams the library's last error code into the message.
    ASSERT_NE(extract(archive), 0) << GetLastArchiveError(0);
    EXPECT_EQ(everythingWritten(),
        QStringList({ "outside", "outside/target", "outside/target/..hidden", "outside/target/a.txt",
            "outside/target/dir", "outside/target/dir/win.txt", "outside/target/sub", "outside/target/sub/b.txt",
            "outside/target/sub/c.txt" }));
}

TEST_F(ExtractionSafetyTest, LinksThatLeadOutAreRefused)
{
    const struct {
        const char* what;
        // The entries are refused even when the escaping link comes before the link it climbs
        // through, so the check has to weigh all of the archive's links, not only those already
        // met.
        std::vector<FixtureEntry> entries;
    } cases[] = {
        { "absolute target", { link("etc", "/etc") } },
        { "target climbing out", { link("up", "../..") } },
        { "deeper link climbing out", { folder("a/"), link("a/up", "../../x") } },
        { "drive target", { link("win", "C:\\Windows") } },
        { "empty target", { link("nothing", "") } },
        // Each link alone stays inside, but climbing out of the first one lands
        // above the target folder.
        { "climbing out of a link", { folder("a/"), link("a/root", ".."), link("escape", "a/root/..") } },
        { "climbing out of a later link", { link("escape", "a/root/.."), folder("a/"), link("a/root", "..") } },
        { "file written through a link", { file("first.txt", "1"), link("inside", "."), file("inside/x", "payload") } },
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetTarget();
        const QString archive = dir.filePath(QString("links%1.zip").arg(round++));
        writeArchive(archive, FixtureFormat::Zip, c.entries);
        EXPECT_EQ(extract(archive), 0);
        EXPECT_EQ(GetLastArchiveError(0), VAQ_ERROR_UNSAFE_ENTRY);
        EXPECT_EQ(everythingWritten(), QStringList({ "outside", "outside/target" }));
    }
}

TEST_F(ExtractionSafetyTest, LinksThatStayInsideAreExtracted)
{
    const QString archive = dir.filePath("links.zip");
    writeArchive(archive, FixtureFormat::Zip,
        { folder("lib/"), file("lib/real.so.1", "library"), link("lib/real.so", "real.so.1"),
            folder("bin/"), link("bin/lib", "../lib"), link("here", ".") });
    ASSERT_NE(extract(archive), 0) << GetLastArchiveError(0);
    // symLinkTarget gives an absolute path, so it is compared with the sibling's full path rather
    // than the relative "real.so.1".
    EXPECT_EQ(QFileInfo(target + "/lib/real.so").symLinkTarget(), QFileInfo(target + "/lib/real.so.1").filePath());
    // Reads through the bin/lib link, which shows that "../lib" resolved inside the target.
    EXPECT_EQ(readWholeFile(target + "/bin/lib/real.so"), "library");
}

TEST_F(ExtractionSafetyTest, FlatExtractionChecksLinksWhereTheyLand)
{
    // "../real" is inside when read from "lib/", but not from the target folder.
    const QString archive = dir.filePath("flat.zip");
    // With paths kept, lib/alias reaches target/real; extracted flat, alias lands in the target
    // itself and "../real" names outside/real.
    writeArchive(archive, FixtureFormat::Zip, { file("real", "r"), folder("lib/"), link("lib/alias", "../real") });
    EXPECT_NE(extract(archive, 0), 0);
    // The first extraction wrote files, so the flat run starts from an empty folder.
    resetTarget();
    EXPECT_EQ(extract(archive, 1), 0);
    EXPECT_EQ(GetLastArchiveError(0), VAQ_ERROR_UNSAFE_ENTRY);
}

TEST_F(ExtractionSafetyTest, LinksAlreadyInTheTargetFolderAreNeitherFollowedNorUsed)
{
    // The link points at a sibling of "outside" inside the temporary folder. It is made before the
    // loop, and the loop never resets the target, so the link stays in place for every case.
    QDir().mkpath(dir.filePath("elsewhere"));
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), target + "/shortcut"));
    const struct {
        const char* what;
        std::vector<FixtureEntry> entries;
        int32_t error;
    } cases[] = {
        { "file through the link", { file("shortcut/planted.txt", "payload") }, VAQ_ERROR_UNSAFE_ENTRY },
        { "new link through the link", { link("via", "shortcut/planted.txt") }, VAQ_ERROR_UNSAFE_ENTRY },
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = dir.filePath(QString("foreign%1.zip").arg(round++));
        writeArchive(archive, FixtureFormat::Zip, c.entries);
        EXPECT_EQ(extract(archive), 0);
        EXPECT_EQ(GetLastArchiveError(0), c.error);
        EXPECT_TRUE(QDir(dir.filePath("elsewhere")).isEmpty());
    }
    // An entry named like the link replaces the link itself, not what it leads to.
    const QString archive = dir.filePath("replace.zip");
    writeArchive(archive, FixtureFormat::Zip, { file("shortcut", "now a file") });
    ASSERT_NE(extract(archive), 0) << GetLastArchiveError(0);
    EXPECT_FALSE(QFileInfo(target + "/shortcut").isSymLink());
    EXPECT_EQ(readWholeFile(target + "/shortcut"), "now a file");
    // "elsewhere" still being a folder shows that the link was replaced, not the folder it led to.
    EXPECT_TRUE(QFileInfo(dir.filePath("elsewhere")).isDir());
}

TEST_F(ExtractionSafetyTest, PipesAreRefused)
{
    const QString archive = dir.filePath("pipe.7z");
    // Uses the 7z format for this archive; the file entry before the pipe must stay unwritten as
    // well.
    writeArchive(archive, FixtureFormat::SevenZip, { file("first.txt", "1"), pipe("pipe") });
    EXPECT_EQ(extract(archive), 0);
    EXPECT_EQ(GetLastArchiveError(0), VAQ_ERROR_UNSAFE_ENTRY);
    EXPECT_EQ(everythingWritten(), QStringList({ "outside", "outside/target" }));
}

} // namespace
} // namespace tarn::archive::testing
