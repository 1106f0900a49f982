// Media blocks in-process: the fetch of web and offline blocks against a real nginx,
// the retry questions, the marker, the cancel and the watchdog.
#include "setup/media/media_files.h"
#include "setup/media/media_workers.h"
#include "setup/media/retry_forms.h"
#include "setup/media/web_media.h"
#include "tests/setup/engine/script_run.h"
#include "tests/setup/media/media_archive.h"
#include "tests/setup/media/nginx_server.h"

#include "platform/ui/time_scale.h"
#include "platform/paths/paths.h"
#include "setup/fileutil/file_utilities.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "tests/support/local_user.h"
#include "tests/support/small_filesystem.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;

namespace {

// Answers the retry questions in the user's place and counts them.
struct ScriptedForms : RetryForms {
    // Answers are taken from the front, one per question, so the list's order is the order of the
    // user's choices; once it is empty every further question gets Cancel.
    QList<ExtractRetryChoice> extractAnswers; // then Cancel
    // Counted so a test can check how many extraction questions the fetch asked, for example five
    // for five scripted answers.
    int extractAsks = 0;
    int proxyAsks = 0;
    ExtractRetryChoice askExtract(EngineContext&) override
    {
        ++extractAsks;
        return extractAnswers.isEmpty() ? ExtractRetryChoice::Cancel : extractAnswers.takeFirst();
    }
    // Always declines by returning no settings, and counts the question; the failed-download test
    // expects that decline to end the fetch with the download error.
    std::optional<ProxySettings> askProxy(EngineContext&, const ProxySettings&) override
    {
        ++proxyAsks;
        return std::nullopt;
    }
};

// The first file below root with that name; empty when none.
QString FindFileBelow(const QString& root, const QString& name)
{
    // Used to check that no file of that name landed anywhere below the root; with several
    // matches, which one comes first depends on the iteration order.
    QDirIterator it(root, {name}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// The block's archive content: every path begins with the block name "Block/", so extraction puts
// two.txt at data("Block/two.txt"), and the CRLF endings are compared byte for byte.
const QMap<QString, QByteArray> kBlockFiles{
    {"Block/a/one.txt", "one\r\n"}, {"Block/two.txt", "two\r\n"}, {"Block/rest/three.txt", "three\r\n"}};

class WebMediaFetch : public ::testing::Test {
protected:
    // Proxy variables are unset before any request so the fetch talks to the local nginx directly;
    // when nginx is not running nothing is served, and SetUp skips each test.
    static void SetUpTestSuite()
    {
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        server = new NginxServer;
        if (!server->running())
            return;
        server->serve("Block.7zip", SevenZipArchive(kBlockFiles));
        // 4000 bytes of noise served as an archive, so every extraction of "Broken" fails and the
        // retry questions come up.
        server->serve("Broken.7zip", NoiseBytes(4000));
        // An archive with no entries, for the case where progress must still end at 100.
        server->serve("Empty.7zip", SevenZipArchive({}));
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        if (!server->running())
            GTEST_SKIP() << "no nginx for the media tests: " << server->skipReason().toStdString();
        AddWebMediaCommands(r.ctx.commands);
        r.ctx.run.DataFolder = "C:\\setup\\data\\";
        WebMediaOf(r.ctx).engineCacheRoot = [](bool) { return QStringLiteral("C:\\cache\\"); };
        WebMediaOf(r.ctx).forms = &forms;
        before = server->requests().size();
    }

    // Runs a script that names the block with its mirrors; the fetch is up to the test.
    void nameBlock(const QString& block, const QString& urls, bool silent = true)
    {
        // The two media-file lines name one archive file in two spellings, "a\one.txt" and
        // "A\ONE.txt", with different targets, so one extracted file must be placed twice. The
        // block command takes the block name and its mirror list; silent is passed to the run.
        ASSERT_EQ(r.run("cache-mode: 2\n"
                        "media-file: Block|a\\one.txt|placed\n"
                        "media-file: Block|A\\ONE.txt|again\\deeper\n"
                        + Cmd("Web Media Block", {block, urls}),
                        silent),
                  ScriptOutcome::Finished);
    }
    // Returns an empty string on success and the error's message on failure; on failure the trace
    // lines holding a colon go to stderr, so a failing check shows why.
    QString fetch(const QString& block)
    {
        try {
            FetchWebMedia(r.ctx, block);
            return {};
        } catch (const WebMediaError& error) {
            for (const QString& line : r.services.traceLines)
                if (line.contains(':'))
                    std::cerr << "trace: " << line.toStdString() << '\n';
            return error.message();
        }
    }
    QString data(const QString& relative) const
    {
        return r.nativeRoot() + "/drive_c/cache/" + r.value("REVISIONCODE") + "/" + relative;
    }
    // Only request-log lines since SetUp that begin with "GET", so other requests such as the
    // first mirror's 404 are checked against the full log instead.
    QStringList gets() const
    {
        return server->requests().mid(before).filter(QRegularExpression("^GET "));
    }
    // Folders named vaqmedia-* left in the temporary folder; the tests expect none once a fetch
    // has ended, whether it succeeded or failed.
    QStringList privateFoldersLeft() const
    {
        return QDir(NativePath(GetTempFolder())).entryList({"vaqmedia-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // One server is shared by every test of this suite and of MediaFilePlacement, which derives
    // from it.
    static NginxServer* server;
    ScriptRun r;
    ScriptedForms forms;
    qsizetype before = 0;
};

NginxServer* WebMediaFetch::server = nullptr;

TEST_F(WebMediaFetch, TheSecondMirrorServesTheBlockOnceAndTheMarkerAnswersLaterCalls)
{
    // $NEWLINE$ separates the mirrors: the first answers 404 and the second serves the archive.
    nameBlock("Block", server->url("/missing/Block.7zip") + "$NEWLINE$" + server->url("/files/Block.7zip"));
    ASSERT_EQ(fetch("Block\\"), QString());

    // The listed file went to both of its folders, the rest below the block's folder.
    EXPECT_EQ(tarn::test::ReadTestFile(data("placed/one.txt")), "one\r\n");
    // The second listing's spelling, ONE.txt, names the placed copy, while the archive's own
    // one.txt is found regardless of case.
    EXPECT_EQ(tarn::test::ReadTestFile(data("again/deeper/ONE.txt")), "one\r\n");
    EXPECT_EQ(tarn::test::ReadTestFile(data("Block/two.txt")), "two\r\n");
    EXPECT_EQ(tarn::test::ReadTestFile(data("Block/rest/three.txt")), "three\r\n");
    // The marker: a file named after REVISIONCODE inside the block's folder, which the second
    // fetch below finds.
    EXPECT_TRUE(QFileInfo::exists(data("Block/" + r.value("REVISIONCODE"))));
    EXPECT_FALSE(QFileInfo::exists(r.nativeRoot() + "/drive_c/setup/data/Block.7zip")) << "the download is not kept";
    EXPECT_EQ(privateFoldersLeft(), QStringList());
    // One full GET of the archive, from the second mirror only.
    EXPECT_EQ(gets(), QStringList{"GET /files/Block.7zip 200 \"-\""});
    EXPECT_EQ(server->requests().mid(before).filter("/missing/Block.7zip 404").size(), 1);
    ASSERT_FALSE(r.services.progress.isEmpty());
    EXPECT_EQ(r.services.progress.last().position, 100);
    // The last progress report is 100 and its text begins with the extraction message, followed by
    // a carriage return.
    EXPECT_TRUE(r.services.progress.last().text.startsWith("Extracting Web Media: Block\r"));

    ASSERT_EQ(fetch("Block\\"), QString());
    // Still one GET since SetUp: the marker ended the second fetch before any request.
    EXPECT_EQ(gets().size(), 1) << "the marker makes the second fetch do nothing";
}

TEST_F(WebMediaFetch, AFailedDownloadAsksForTheProxyAndEndsOnNo)
{
    // Not silent, so the failed download leads to the proxy question; the scripted forms decline
    // it.
    nameBlock("Block", server->url("/missing/Block.7zip"), false);
    EXPECT_EQ(fetch("Block\\"), "Unable to download installation data from the web");
    EXPECT_EQ(forms.proxyAsks, 1);
    EXPECT_FALSE(QFileInfo::exists(data("Block")));
}

TEST_F(WebMediaFetch, AFailedSilentDownloadEndsWithoutAQuestion)
{
    nameBlock("Block", server->url("/missing/Block.7zip"), true);
    EXPECT_EQ(fetch("Block\\"), "Unable to download installation data from the web");
    EXPECT_EQ(forms.proxyAsks, 0);
}

// With the first answer, ExtractAgain, one more extraction of the same download is tried; each
// DownloadAfresh after it fetches the archive again, up to kMaxFreshDownloads times.
TEST_F(WebMediaFetch, ABrokenArchiveIsDownloadedAfreshOnlyAFewTimes)
{
    nameBlock("Broken", server->url("/files/Broken.7zip"), false);
    forms.extractAnswers = {ExtractRetryChoice::ExtractAgain, ExtractRetryChoice::DownloadAfresh,
                            ExtractRetryChoice::DownloadAfresh, ExtractRetryChoice::DownloadAfresh,
                            ExtractRetryChoice::DownloadAfresh};
    EXPECT_EQ(fetch("Broken\\"), "Unable to extract installation data downloaded from the web");
    EXPECT_EQ(forms.extractAsks, 5);
    // Ten attempts for what reads as a wrong password before each question, their one
    // reason written once with the number of attempts; "extract again" tries once more.
    const QStringList traced = r.services.traceLines.filter("Extraction of Broken");
    // Worked count: two lines for the first extraction (its reason, then the "same again"
    // summary), one for extract again, and two for each fresh download.
    EXPECT_EQ(traced.size(), 2 + 1 + 2 * kMaxFreshDownloads) << traced.join(u'\n').toStdString();
    // One summary line for the first download and one for each fresh download; extracting again
    // writes no summary.
    EXPECT_EQ(traced.filter("Extraction of Broken: the same again, 10 attempts in all").size(), 1 + kMaxFreshDownloads);
    EXPECT_EQ(traced.at(2), traced.at(0)) << "extracting again tells its reason again";
    // The first download plus one per fresh download.
    EXPECT_EQ(gets().size(), 1 + kMaxFreshDownloads);
    EXPECT_FALSE(QFileInfo::exists(data("Broken")));
    EXPECT_EQ(privateFoldersLeft(), QStringList());
}

TEST_F(WebMediaFetch, UnattendedExtractionQuestionsCloseThemselvesAndTheRunEnds)
{
    // The real dialogs, nobody to answer them: each closes itself with a fresh download.
    const double scale = tarn::timeScale();
    // Shrinks the dialogs' waiting time so each closes itself within the test; the old scale is
    // put back right after the fetch, before any check.
    tarn::setTimeScale(0.001);
    WebMediaOf(r.ctx).forms = &DialogRetryForms();
    nameBlock("Broken", server->url("/files/Broken.7zip"), false);
    const QString error = fetch("Broken\\");
    tarn::setTimeScale(scale);
    EXPECT_EQ(error, "Unable to extract installation data downloaded from the web");
    // The self-closing dialogs lead to as many downloads as the scripted fresh-download answers
    // did.
    EXPECT_EQ(gets().size(), 1 + kMaxFreshDownloads);
}

TEST_F(WebMediaFetch, ALocalCopyIsUsedAndKeptThenSkippedOnceItFailed)
{
    // A copy in C:\setup, the folder above the data folder, is tried before any download; its
    // noise fails to extract.
    const QString local = r.nativeRoot() + "/drive_c/setup/Block.7zip";
    tarn::test::WriteTestFile(local, NoiseBytes(3000));
    nameBlock("Block", server->url("/files/Block.7zip"), false);
    forms.extractAnswers = {ExtractRetryChoice::DownloadAfresh};
    ASSERT_EQ(fetch("Block\\"), QString());
    EXPECT_EQ(forms.extractAsks, 1);
    // The single question, answered DownloadAfresh, is what caused the one GET.
    EXPECT_EQ(gets().size(), 1) << "downloaded only after the local copy failed";
    EXPECT_TRUE(QFileInfo::exists(local));
    EXPECT_EQ(tarn::test::ReadTestFile(data("Block/two.txt")), "two\r\n");
}

TEST_F(WebMediaFetch, NothingIsFetchedWhileRemoving)
{
    nameBlock("Block", server->url("/files/Block.7zip"));
    // With REMOVE set to TRUE the fetch returns without error and sends no request at all, not
    // even a failing one.
    r.ctx.ScriptVariables.AssignVariable("REMOVE", "TRUE", "test");
    EXPECT_EQ(fetch("Block\\"), QString());
    EXPECT_EQ(server->requests().size(), before);
    EXPECT_FALSE(QFileInfo::exists(data("Block")));
}

TEST_F(WebMediaFetch, AnEmptyArchiveCompletesAtAHundred)
{
    nameBlock("Empty", server->url("/files/Empty.7zip"));
    ASSERT_EQ(fetch("Empty\\"), QString());
    EXPECT_EQ(r.services.progress.last().position, 100);
    EXPECT_TRUE(QFileInfo::exists(data("Empty/" + r.value("REVISIONCODE"))));
}

TEST_F(WebMediaFetch, ACancelledExtractionLeavesNothingInTheDataFolder)
{
    const QString local = r.nativeRoot() + "/drive_c/setup/Big.7zip";
    // A 4 MiB entry gives the extraction enough work for the cancel to catch it under way.
    tarn::test::WriteTestFile(local, SevenZipArchive({{"Big/noise.bin", NoiseBytes(4 << 20)}, {"Big/small.txt", "x"}}));
    nameBlock("Big", server->url("/files/Big.7zip"));
    // The cancel state is set before the fetch starts, so the cancel is seen during extraction and
    // reported as an extraction failure.
    r.services.cancelState = -1;
    EXPECT_EQ(fetch("Big\\"), "Unable to extract installation data downloaded from the web");
    EXPECT_FALSE(QFileInfo::exists(data("Big")));
    EXPECT_TRUE(QFileInfo::exists(local));
    EXPECT_EQ(privateFoldersLeft(), QStringList());
}

// Cancels as soon as the worker has reported progress once.
struct CancelAfterProgress : RecordingServices {
    // Atomic because it is set by the progress report and read by the cancel query, which may run
    // on different threads.
    std::atomic<bool> reported{false};
    void SetProgressStatus(const QString&, qint64, qint64, qint64) override { reported = true; }
    // Reports 1 until the first progress report and -1 from then on.
    int GetCancelState() override { return reported ? -1 : 1; }
};

TEST_F(WebMediaFetch, ACancelledDownloadLeavesNoArchive)
{
    // 1 MiB of noise behind the slow path, so the download is still running when the cancel comes.
    server->serve("Slow.7zip", NoiseBytes(1 << 20));
    nameBlock("Slow", server->url("/slow/Slow.7zip"));
    CancelAfterProgress cancelling;
    r.ctx.setServices(&cancelling);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(fetch("Slow\\"), "Unable to download installation data from the web");
    // Under ten seconds shows that the cancel cut the download short instead of waiting for it to
    // finish.
    EXPECT_LT(clock.elapsed(), 10000);
    // Restored before the object at that address goes out of scope.
    r.ctx.setServices(&r.services);
    EXPECT_FALSE(QFileInfo::exists(r.nativeRoot() + "/drive_c/setup/data/Slow.7zip"));
    EXPECT_FALSE(QFileInfo::exists(data("Slow")));
}

// Another account, in a process of its own, exchanges the partial download and the
// archive with its link to `elsewhere`, in a tight loop, until the object goes.
class ExchangingAccount {
public:
    // Built in the test's process; started() tells whether the child exists. The child never
    // returns from this constructor; only the destructor's kill ends it.
    ExchangingAccount(const tarn::testing::LocalUser& user, const QString& folder, const QString& archiveName,
                      const QString& elsewhere)
    {
        const QByteArray folderName = QFile::encodeName(folder);
        const QByteArray link = QFile::encodeName(elsewhere);
        const QByteArray archive = QFile::encodeName(archiveName);
        const QByteArray partial = archive + ".part";
        // Opened here: the account need not reach its folder through the test's own.
        const int dir = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // No fork when the folder could not be opened; m_pid stays -1 and started() is false.
        m_pid = dir < 0 ? -1 : ::fork();
        if (m_pid != 0) {
            if (dir >= 0)
                ::close(dir);
            return;
        }
        // The child makes system calls only: it is a copy of a process with threads.
        if (::syscall(SYS_setgroups, 0, nullptr) != 0 || ::syscall(SYS_setresgid, user.gid(), user.gid(), user.gid()) != 0
            || ::syscall(SYS_setresuid, user.uid(), user.uid(), user.uid()) != 0)
            ::_exit(1);
        // "planted" is the link to `elsewhere`, made in the folder the second account owns; exit
        // code 1 or 2 only tells which step failed and is never read.
        if (::symlinkat(link.constData(), dir, "planted") != 0)
            ::_exit(2);
        // RENAME_EXCHANGE swaps two names in one step, so each call puts the link under the
        // partial or archive name and moves the file there to "planted". Results are ignored,
        // since either name may not exist yet at any moment.
        for (;;) {
            ::syscall(SYS_renameat2, dir, partial.constData(), dir, "planted", RENAME_EXCHANGE);
            ::syscall(SYS_renameat2, dir, archive.constData(), dir, "planted", RENAME_EXCHANGE);
        }
    }
    // Kill, then waitpid so the child is reaped; this runs when the object leaves its scope,
    // before the round's checks.
    ~ExchangingAccount()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool started() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

// As root, over a data folder that a second account owns: that account swaps the
// download for a link to an archive only root may read, in a tight loop beside the
// download. Only the file that was downloaded is extracted; anything else found at its
// name is refused, and the trace log says why.
TEST_F(WebMediaFetch, ADownloadSwappedForALinkIsNeverWhatIsExtracted)
{
    // Only root can chown the folder to the second account and drop to its ids in the child.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to act over a data folder of a second account";
    const tarn::testing::LocalUser other(QStringLiteral("media"));
    if (!other.exists())
        GTEST_SKIP() << "no second account could be made (useradd)";
    QTemporaryDir rootOnly;
    ASSERT_TRUE(rootOnly.isValid());
    // 0700 on the folder and 0600 on the archive: the second account can link to the secret
    // archive but not read it.
    ASSERT_EQ(::chmod(QFile::encodeName(rootOnly.path()).constData(), 0700), 0);
    const QString secret = rootOnly.filePath("secret.7zip");
    tarn::test::WriteTestFile(secret, SevenZipArchive({{"Block/secret.txt", "root only\r\n"}}));
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);

    nameBlock("Block", server->url("/files/Block.7zip"));
    // Where the block's archive is downloaded: the data folder when the block was named.
    const QString folder = r.nativeRoot() + "/drive_c/setup/data";
    int refused = 0;
    // The race is not deterministic, so eight rounds are run; each round passes either way, and
    // only extracting the secret would fail.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        RemoveTree(folder);
        RemoveTree(data("")); // the block and its marker: each round fetches anew
        ASSERT_TRUE(QDir().mkpath(folder));
        // The second account owns the data folder, so it may rename and link inside it.
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), other.uid(), other.gid()), 0);
        r.services.traceLines.clear();
        QString message;
        {
            // The exchanger lives only for the fetch; it is killed before the files are checked.
            const ExchangingAccount exchanging(other, folder, "Block.7zip", secret);
            ASSERT_TRUE(exchanging.started());
            message = fetch("Block\\");
        }
        EXPECT_EQ(FindFileBelow(r.nativeRoot(), "secret.txt"), QString()) << "the root-only archive was extracted";
        // A successful round must have extracted the genuine archive.
        if (message.isEmpty()) {
            EXPECT_EQ(tarn::test::ReadTestFile(data("Block/two.txt")), "two\r\n");
            continue;
        }
        ++refused;
        const QString trace = r.services.traceLines.join('\n');
        // A refused round must name its reason in the trace, whichever of the two messages it met.
        EXPECT_TRUE(trace.contains("is not the file that was downloaded") || trace.contains("Cannot rename"))
            << trace.toStdString();
    }
    std::cout << refused << " of 8 rounds met a swapped archive and refused it\n";
}

// As root, with a second account's link to a folder only root may reach planted on the
// way of a fetch (a folder of the machine root that account may change): the link is
// never followed, nothing lands where it leads, the fetch fails and the trace log names
// the planted path.
TEST_F(WebMediaFetch, AnotherAccountsLinkOnTheWayIsNeverFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to meet the links of a second account";
    const tarn::testing::LocalUser other(QStringLiteral("media"));
    if (!other.exists())
        GTEST_SKIP() << "no second account could be made (useradd)";
    nameBlock("Block", server->url("/files/Block.7zip"));
    // Each case replaces one folder on the fetch's way with a link into a root-only folder; the
    // third plants at the temporary folder itself.
    const struct {
        const char* what;
        QString planted; // native
    } cases[] = {
        {"the folder the archive is downloaded into", r.nativeRoot() + "/drive_c/setup/data"},
        {"the folder the block is placed in", r.nativeRoot() + "/drive_c/cache"},
        {"the temporary folder the extraction works in", QDir::cleanPath(NativePath(GetTempFolder()))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir rootOnly;
        ASSERT_TRUE(rootOnly.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(rootOnly.path()).constData(), 0700), 0);
        RemoveTree(r.nativeRoot() + "/drive_c/setup/data");
        RemoveTree(data(""));
        // Clears whatever the earlier case left at this path before the link takes its place.
        RemoveTree(c.planted);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(c.planted).path()));
        const QByteArray link = QFile::encodeName(c.planted);
        ASSERT_EQ(::symlink(QFile::encodeName(rootOnly.path()).constData(), link.constData()), 0);
        // lchown changes the owner of the link itself, not of the folder it leads to.
        ASSERT_EQ(::lchown(link.constData(), other.uid(), other.gid()), 0);
        r.services.traceLines.clear();

        // The fetch must fail, and the root-only folder it leads to must stay empty.
        EXPECT_NE(fetch("Block\\"), QString());
        EXPECT_EQ(QDir(rootOnly.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList());
        const QString trace = r.services.traceLines.join('\n');
        EXPECT_TRUE(trace.contains(c.planted)) << trace.toStdString();
        ::unlink(link.constData());
    }
}

struct OfflineCase {
    const char* offlineFolder; // below C:\setup
};

class OfflineMedia : public ::testing::TestWithParam<OfflineCase> {};

// Uses its own run without the web-media commands or the scripted forms; the OFFLINE block is
// filled from folders beside the setup rather than from a download.
TEST_P(OfflineMedia, AreCopiedIntoTheDataFolderAndStayWhereTheyWere)
{
    ScriptRun r;
    WebMediaOf(r.ctx).engineCacheRoot = [](bool) { return QStringLiteral("C:\\cache\\"); };
    const QString setup = r.nativeRoot() + "/drive_c/setup/";
    tarn::test::WriteTestFile(setup + GetParam().offlineFolder + "/sub/file.txt", "offline\r\n");
    tarn::test::WriteTestFile(setup + "data/mergemod/mod.msm", "module");
    QDir().mkpath(setup + "data");
    ASSERT_EQ(r.run("cache-mode: 2\n" + SetVar("X", "1")), ScriptOutcome::Finished);
    // Confirms that the script's cache mode took effect before the fetch.
    ASSERT_EQ(r.ctx.lists.cacheMode, 2);
    try {
        FetchWebMedia(r.ctx, "OFFLINE\\");
    } catch (const WebMediaError& error) {
        // Reported as a failure without returning, so the file checks below still run.
        ADD_FAILURE() << error.message().toStdString() << ": " << r.services.traceLines.join('\n').toStdString();
    }
    const QString data = r.nativeRoot() + "/drive_c/cache/" + r.value("REVISIONCODE") + "/";
    EXPECT_EQ(tarn::test::ReadTestFile(data + "offline/sub/file.txt"), "offline\r\n");
    EXPECT_TRUE(QFileInfo::exists(data + "offline/" + r.value("REVISIONCODE")));
    EXPECT_TRUE(QFileInfo::exists(setup + GetParam().offlineFolder + "/sub/file.txt")) << "copied, never moved";
    // For "data/offline", mergemod/mod.msm under the data folder also lands at the top of the
    // cached data as mod.msm; for "offline" only the block's files are checked.
    if (QString(GetParam().offlineFolder).startsWith("data/")) {
        EXPECT_EQ(tarn::test::ReadTestFile(data + "mod.msm"), "module");
        EXPECT_TRUE(QFileInfo::exists(setup + "data/mergemod/mod.msm"));
    }
}

INSTANTIATE_TEST_SUITE_P(Where, OfflineMedia,
                         ::testing::Values(OfflineCase{"data/offline"}, OfflineCase{"offline"}));

// A file of the media file list that cannot be written where the list puts it (a full
// disk there) gives the system's reason, told apart from a file the archive lacks.
class MediaFilePlacement : public WebMediaFetch {
};

TEST_F(MediaFilePlacement, AFileThatCannotBePlacedIsToldApartFromOneTheArchiveLacks)
{
    // 64 KiB cannot fit on the 16 KiB file system of the first case, so its write fails with
    // ENOSPC.
    server->serve("Big.7zip", SevenZipArchive({{"Big/a/big.bin", NoiseBytes(64 * 1024)}, {"Big/small.txt", "small"}}));
    const struct {
        const char* what;
        const char* listed; // the media-file line's path inside the block
        qint64 diskBytes;   // a small file system where the file goes; 0: none
        QString reason;
    } cases[] = {
        {"a full disk where it goes", "a\\big.bin", 16 * 1024,
         "Extraction of Big: The media file could not be placed: a\\big.bin: " + QString::fromLocal8Bit(std::strerror(ENOSPC))},
        {"not in the archive", "a\\missing.bin", 0, "Extraction of Big: The archive holds no media file a\\missing.bin in Big"},
    };
    // The machine root is held from its first use on: the disk mounted below it later
    // is seen through it only when both lie in one mount namespace.
    SmallFileSystem::EnterMountNamespace();
    // Each case builds a fresh run, with the same settings as the fixture's SetUp, so nothing from
    // the first case's fetch carries into the second.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptRun run;
        AddWebMediaCommands(run.ctx.commands);
        run.ctx.run.DataFolder = "C:\\setup\\data\\";
        WebMediaOf(run.ctx).engineCacheRoot = [](bool) { return QStringLiteral("C:\\cache\\"); };
        WebMediaOf(run.ctx).forms = &forms;
        ASSERT_EQ(run.run("cache-mode: 2\n" + QStringLiteral("media-file: Big|%1|placed\n").arg(c.listed)
                          + Cmd("Web Media Block", {"Big", server->url("/files/Big.7zip")}),
                      true),
                  ScriptOutcome::Finished);
        const QString placed = run.nativeRoot() + "/drive_c/cache/" + run.value("REVISIONCODE") + "/placed";
        ASSERT_TRUE(QDir().mkpath(placed));
        std::optional<SmallFileSystem> disk;
        // The small disk is mounted over the folder the file is placed in; a skip here ends the
        // whole test, including any case still to come.
        if (c.diskBytes > 0) {
            disk.emplace(c.diskBytes, placed);
            if (!disk->mounted())
                GTEST_SKIP() << disk->skipReason().toStdString();
        }
        QString error;
        try {
            FetchWebMedia(run.ctx, "Big\\");
        } catch (const WebMediaError& failure) {
            error = failure.message();
        }
        EXPECT_EQ(error, "Unable to extract installation data downloaded from the web");
        EXPECT_TRUE(run.services.traceLines.contains(c.reason)) << run.services.traceLines.join('\n').toStdString();
        // In both cases no big.bin is left, so a failed write leaves no partial file behind.
        EXPECT_FALSE(QFileInfo::exists(placed + "/big.bin"));
    }
}

// A worker that ignores its terminated flag until the test lets it go.
struct StuckState {
    // Set by the test to let Execute return.
    std::atomic<bool> release{false};
    // Set by the destructor, so the test can see the worker object freed after the watchdog has
    // given it up.
    std::atomic<bool> destroyed{false};
};

// The state is shared, so the test can still read it after ownership of the worker has passed away
// from the test.
class StuckWorker : public MediaWorker {
public:
    StuckWorker(EngineServices& services, std::shared_ptr<StuckState> state)
        : MediaWorker(services), m_state(std::move(state)) {}
    ~StuckWorker() override { m_state->destroyed = true; }

protected:
    void Execute() override
    {
        while (!m_state->release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Called after release; the test checks that this report adds nothing to the recorded
        // progress.
        progress("after the watchdog", 50); // reaches nobody any more
    }

private:
    std::shared_ptr<StuckState> m_state;
};

TEST(MediaWatchdog, GivesUpAWorkerThatIgnoresTheCancelAndLetsItEndOnItsOwn)
{
    const double scale = tarn::timeScale();
    // A scale of 0.01 shortens the watchdog's wait so the test finishes in well under the 5000 ms
    // limit.
    tarn::setTimeScale(0.01);
    RecordingServices services;
    EngineContext ctx(&services);
    ctx.run.SilentMode = true;
    // Cancel is already requested, but the worker never checks it, so only the watchdog can end
    // the wait.
    services.cancelState = -1;
    auto state = std::make_shared<StuckState>();
    std::unique_ptr<MediaWorker> worker = std::make_unique<StuckWorker>(services, state);
    QElapsedTimer clock;
    clock.start();
    // Returns true although the worker is still running, and takes the pointer: worker is null
    // afterwards.
    EXPECT_TRUE(RunMediaWorker(ctx, worker));
    const qint64 waited = clock.elapsed();
    tarn::setTimeScale(scale);
    EXPECT_EQ(worker, nullptr);
    // At least 100 ms shows the watchdog waited before giving up, rather than returning at once.
    EXPECT_GE(waited, 100);
    EXPECT_LT(waited, 5000);
    EXPECT_FALSE(ctx.busy);

    // Recorded before the release, so any report from the released worker would raise this count.
    const qsizetype reported = services.progress.size();
    state->release = true;
    // Waits at most 400 × 5 ms = 2 s for the released worker to end and be destroyed without the
    // test's help.
    for (int i = 0; i < 400 && !state->destroyed; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(state->destroyed);
    EXPECT_EQ(services.progress.size(), reported);
}

} // namespace
