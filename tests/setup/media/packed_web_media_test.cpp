// Media blocks fetched by the setup program as its own process, silently ("/s"): a web
// block from nginx (whole, resumed, through an authenticating proxy, from the second
// mirror), the offline block beside the program, and how a fetch that fails ends the
// run and says why.
#include "tests/setup/files/packed_run.h"
#include "tests/setup/media/media_archive.h"
#include "tests/setup/media/nginx_server.h"
#include "tests/setup/media/tinyproxy_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "tests/support/small_filesystem.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace tarn::setup::testing;

namespace {

// The one file below root whose path ends with the suffix; empty when none.
QString FindBelow(const QString& root, const QString& suffix)
{
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(suffix))
            return path;
    }
    return {};
}

const QByteArray kNoise = NoiseBytes(64 * 1024, 7);

// A 7z archive of the block's one file packed by 7zz with the coders given; empty when
// 7zz is missing (Debian package 7zip).
QByteArray SevenZipWithCoders(const QString& block, const QStringList& coders)
{
    const QString tool = QStandardPaths::findExecutable("7zz");
    QTemporaryDir dir;
    if (tool.isEmpty() || !dir.isValid())
        return {};
    tarn::test::WriteTestFile(dir.filePath(block + "/a.txt"), QByteArray("packed with another coder\r\n").repeated(50));
    QProcess pack;
    pack.setWorkingDirectory(dir.path());
    pack.start(tool, QStringList{"a", "-t7z"} + coders + QStringList{"packed.7z", block});
    if (!pack.waitForFinished(60000) || pack.exitCode() != 0)
        return {};
    return tarn::test::ReadTestFile(dir.filePath("packed.7z"));
}

// A stored 7z archive whose first file's data has one byte turned over: its checksum
// no longer holds.
QByteArray DamagedData(const QString& block)
{
    QByteArray bytes = SevenZipArchive({{block + "/a.txt", QByteArray("checked by its CRC\r\n").repeated(20)}});
    const qsizetype inData = 32 + 5; // past the signature header, where stored data begins
    bytes[inData] = static_cast<char>(bytes.at(inData) ^ 0x5A);
    return bytes;
}

// Whether a line of the list begins with the text.
bool HasLineStarting(const QStringList& lines, const QString& text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.startsWith(text); });
}

// A script that names the block with its mirrors and runs "Install Files" on it, then
// marks that it went on.
QString BlockScript(const QString& block, const QString& mirrors)
{
    return "cache-mode: 2\n"
           "media-file: Block|a\\one.txt|placed\n"
           + Command("Web Media Block", {block, mirrors})
           + "> Install Files\n@media " + block + "\\\n@media-id 4D\n| 1\n| 2\n| C:\\Target\\\n"
           + Command("Set Variable", {"AFTER", "ran"}) + Keep("AFTER");
}

// A failed run: its exit status, what it wrote (standard error included) and its trace log.
struct FailedRun {
    int exitCode = -1;
    QString output;
    QStringList trace;
};

FailedRun RunLogged(SetupFolder& folder, const QString& body)
{
    folder.build(ScriptHeader() + body);
    const QString log = folder.path("trace.log");
    FailedRun run;
    run.exitCode = folder.run({"/s", "/l=" + log});
    run.output = folder.output();
    // Compared without the indent that shows how deep a line was written.
    for (const QString& line : ReadCrLfLines(log))
        run.trace << line.trimmed();
    return run;
}

// The setup program started as its own process without waiting for it, so a test can
// end it by a signal.
class StartedSetup {
public:
    StartedSetup(SetupFolder& folder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TARN_ROOT", folder.machineRoot());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(folder.program(), {"/s"});
        EXPECT_TRUE(m_process.waitForStarted(10000));
    }
    ~StartedSetup()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    void signal(int number) { ::kill(static_cast<pid_t>(m_process.processId()), number); }
    // Whether it ended by the signal within the time.
    bool endedBySignal()
    {
        return m_process.waitForFinished(20000) && m_process.exitStatus() == QProcess::CrashExit;
    }

private:
    QProcess m_process;
};

// Waits until the file holds more than `size` bytes.
bool WaitForFile(const QString& path, qint64 size)
{
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (QFileInfo(path).size() > size)
            return true;
        QThread::msleep(20);
    }
    return false;
}

class PackedWebMedia : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
            qunsetenv(name);
        server = new NginxServer;
        archive = SevenZipArchive({{"Block/a/one.txt", "one\r\n"}, {"Block/noise.bin", kNoise}});
        if (server->running()) {
            server->serve("Block.7zip", archive);
            server->serve("Hostile.7zip", SevenZipArchive({{"Hostile/../../evil.txt", "evil"}}));
            server->serve("Damaged.7zip", kNoise);
            server->serve("Other.7zip", SevenZipArchive({{"Elsewhere/x.txt", "x"}}));
            server->serve("BadData.7zip", DamagedData("BadData"));
            arm64 = SevenZipWithCoders("Arm64", {"-m0=ARM64", "-m1=LZMA2"});
            if (!arm64.isEmpty())
                server->serve("Arm64.7zip", arm64);
        }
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
        before = server->requests().size();
    }
    QStringList requests() const { return server->requests().mid(before); }
    // The block arrived: the listed file placed, the rest in the block's folder, and the
    // script went on.
    void expectBlockFetched(const PackedOutcome& outcome)
    {
        EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
        EXPECT_EQ(outcome.kept.value("K_AFTER"), "ran") << outcome.output.toStdString();
        EXPECT_EQ(tarn::test::ReadTestFile(FindBelow(folder.machineRoot(), "/placed/one.txt")), "one\r\n");
        EXPECT_EQ(tarn::test::ReadTestFile(FindBelow(folder.machineRoot(), "/Block/noise.bin")), kNoise);
        EXPECT_FALSE(QFileInfo::exists(folder.setupDir() + "/data/Block.7zip"));
        EXPECT_FALSE(QFileInfo::exists(folder.setupDir() + "/data/Block.7zip.part"));
    }

    static NginxServer* server;
    static QByteArray archive;
    static QByteArray arm64; // empty without 7zz
    SetupFolder folder;
    qsizetype before = 0;
};

NginxServer* PackedWebMedia::server = nullptr;
QByteArray PackedWebMedia::archive;
QByteArray PackedWebMedia::arm64;

TEST_F(PackedWebMedia, AWholeBlockIsDownloadedAndPlaced)
{
    expectBlockFetched(RunPacked(folder, BlockScript("Block", server->url("/files/Block.7zip"))));
    EXPECT_TRUE(requests().contains("GET /files/Block.7zip 200 \"-\"")) << requests().join('\n').toStdString();
}

TEST_F(PackedWebMedia, ADownloadCutShortIsResumed)
{
    // What an earlier run left when its connection broke after 5000 bytes.
    tarn::test::WriteTestFile(folder.setupDir() + "/data/Block.7zip.part", archive.left(5000));
    tarn::test::WriteTestFile(folder.setupDir() + "/data/Block.7zip.part.version", server->etag("files", "Block.7zip"));
    expectBlockFetched(RunPacked(folder, BlockScript("Block", server->url("/files/Block.7zip"))));
    EXPECT_TRUE(requests().contains("GET /files/Block.7zip 206 \"bytes=2952-\"")) << requests().join('\n').toStdString();
}

TEST_F(PackedWebMedia, TheSecondMirrorServesWhenTheFirstFails)
{
    const QString mirrors = server->url("/missing/Block.7zip") + "$NEWLINE$" + server->url("/files/Block.7zip");
    expectBlockFetched(RunPacked(folder, BlockScript("Block", mirrors)));
    EXPECT_FALSE(requests().filter("/missing/Block.7zip 404").isEmpty()) << requests().join('\n').toStdString();
    EXPECT_TRUE(requests().contains("GET /files/Block.7zip 200 \"-\""));
}

TEST_F(PackedWebMedia, TheSystemProxyWithItsPasswordIsUsed)
{
    TinyproxyServer proxy("field", "s3cret");
    if (!proxy.running())
        GTEST_SKIP() << "no tinyproxy: " << proxy.skipReason().toStdString();
    qputenv("http_proxy", QStringLiteral("http://field:s3cret@127.0.0.1:%1").arg(proxy.port()).toUtf8());
    const PackedOutcome outcome = RunPacked(folder, BlockScript("Block", server->url("/files/Block.7zip")));
    qunsetenv("http_proxy");
    expectBlockFetched(outcome);
    EXPECT_TRUE(proxy.output().contains("Block.7zip")) << proxy.output().toStdString();
    EXPECT_FALSE(outcome.output.contains("s3cret"));
}

TEST_F(PackedWebMedia, AFailedFetchEndsTheRunAsAScriptErrorThatSaysWhy)
{
    const QString tls = server->tlsUrl("/files/Block.7zip");
    struct Case {
        QString block;
        QString mirrors;
        QString message; // of the message table
        QString reason;  // the trace line before the error report
    };
    QList<Case> cases = {
        {"Block", server->url("/missing/Block.7zip"), "Unable to download installation data from the web",
         "Download of Block: " + server->url("/missing/Block.7zip") + ": The server answered 404"},
        {"Block", server->url("/broken/Block.7zip"), "Unable to download installation data from the web",
         "Download of Block: " + server->url("/broken/Block.7zip") + ": The server answered 500"},
        {"Hostile", server->url("/files/Hostile.7zip"), "Unable to extract installation data downloaded from the web",
         "Extraction of Hostile: #1005: \"Hostile/../../evil.txt\" would land outside the target folder"},
        {"Damaged", server->url("/files/Damaged.7zip"), "Unable to extract installation data downloaded from the web",
         "Extraction of Damaged: The archive cannot be opened: unsupported archive or incorrect password"},
        {"BadData", server->url("/files/BadData.7zip"), "Unable to extract installation data downloaded from the web",
         "Extraction of BadData: #1007: \"BadData/a.txt\": a checksum error (7-Zip bad CRC: "},
    };
    if (!arm64.isEmpty())
        cases.append({"Arm64", server->url("/files/Arm64.7zip"), "Unable to extract installation data downloaded from the web",
                      "Extraction of Arm64: The archive cannot be opened: unsupported archive or incorrect password: "
                      "\"Arm64/a.txt\": a coder this library cannot decode (Unexpected codec ID: a)"});
    if (!tls.isEmpty())
        cases.append({"Block", tls, "Unable to download installation data from the web",
                      "Download of Block: " + tls + ": SSL certificate problem: self-signed certificate"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        SetupFolder run;
        const FailedRun failed = RunLogged(run, BlockScript(c.block, c.mirrors));
        EXPECT_EQ(failed.exitCode, 255) << "1603 does not fit an exit status; it never reads as success";
        const QString report = "Runtime error in setup script: Line 2: " + c.message;
        EXPECT_TRUE(failed.output.contains("Runtime error in setup script:\n\nLine 2: " + c.message))
            << failed.output.toStdString();
        EXPECT_TRUE(HasLineStarting(failed.trace, c.reason)) << failed.trace.join('\n').toStdString();
        EXPECT_TRUE(failed.output.contains(c.reason)) << "and on standard error: " << failed.output.toStdString();
        if (c.reason.contains(": \"")) {
            EXPECT_EQ(failed.trace.filter("Extraction of ").size(), 1)
                << "an archive refused for a named entry is not tried again: " << failed.trace.join('\n').toStdString();
        }
        EXPECT_TRUE(failed.trace.contains("<ScriptError>" + report + "</ScriptError>")) << failed.trace.join('\n').toStdString();
        EXPECT_EQ(failed.trace.value(failed.trace.size() - 1), "<ExitCode>1603</ExitCode>");
        EXPECT_EQ(FindBelow(run.machineRoot(), "/placed/one.txt"), QString());
        EXPECT_EQ(FindBelow(run.machineRoot(), "evil.txt"), QString());
        EXPECT_EQ(FindBelow(run.machineRoot(), "/a.txt"), QString()) << "nothing of the block is left in place";
        EXPECT_EQ(FindBelow(run.machineRoot(), "setup.dat"), QString()) << "the script ended at the failed command";
    }
}

TEST_F(PackedWebMedia, EveryFailedMirrorAndProxyIsNamedInTheTraceLog)
{
    TinyproxyServer proxy("field", "s3cret");
    if (!proxy.running())
        GTEST_SKIP() << "no tinyproxy: " << proxy.skipReason().toStdString();
    const QString proxyAddress = QStringLiteral("http://127.0.0.1:%1").arg(proxy.port());
    const QString wrongProxy = QStringLiteral("http://field:wrong@127.0.0.1:%1").arg(proxy.port());
    const QString rightProxy = QStringLiteral("http://field:s3cret@127.0.0.1:%1").arg(proxy.port());
    const QString tls = server->tlsUrl("/files/Block.7zip");
    struct Case {
        const char* variable; // the proxy setting, empty: none
        QString proxy;
        QString mirrors;
        QStringList lines;
        const char* noProxy = ""; // no_proxy, empty: unset
    };
    QList<Case> cases = {
        {"", "", server->url("/missing/Block.7zip") + "$NEWLINE$" + server->url("/broken/Block.7zip"),
         {"Download of Block: " + server->url("/missing/Block.7zip") + ": The server answered 404",
          "Download of Block: " + server->url("/broken/Block.7zip") + ": The server answered 500"}},
        // The mirror is exempt from the proxy: the request goes straight to it, and the
        // failure names no proxy.
        {"http_proxy", rightProxy, server->url("/missing/Block.7zip"),
         {"Download of Block: " + server->url("/missing/Block.7zip") + ": The server answered 404"}, "localhost,127.0.0.1"},
        {"http_proxy", rightProxy, server->url("/missing/Block.7zip"),
         {"Download of Block: " + server->url("/missing/Block.7zip") + ": The server answered 404 (through the proxy "
          + proxyAddress + ")"}, "mirror.example.com"},
        // A password holding "@": the transfer library cannot parse the setting and
        // quotes it, its credentials masked.
        {"http_proxy", QStringLiteral("http://field:s3cret@word@127.0.0.1:%1").arg(proxy.port()),
         server->url("/files/Block.7zip"),
         {"Download of Block: " + server->url("/files/Block.7zip") + ": Unsupported proxy syntax in 'http://***@127.0.0.1:"
          + QString::number(proxy.port()) + "'"}},
        // tinyproxy answers wrong credentials with 401 as a server would.
        {"http_proxy", wrongProxy, server->url("/files/Block.7zip"),
         {"Download of Block: " + server->url("/files/Block.7zip") + ": The server answered 401 (through the proxy "
          + proxyAddress + ")"}},
    };
    if (!tls.isEmpty())
        cases.append({"https_proxy", wrongProxy, tls,
                      {"Download of Block: " + tls + ": The proxy " + proxyAddress
                       + " refused the user name or password"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mirrors.toStdString());
        if (*c.variable)
            qputenv(c.variable, c.proxy.toUtf8());
        if (*c.noProxy)
            qputenv("no_proxy", c.noProxy);
        SetupFolder run;
        const qsizetype proxyRequestsBefore = proxy.output().count("Block.7zip");
        const FailedRun failed = RunLogged(run, BlockScript("Block", c.mirrors));
        if (*c.variable)
            qunsetenv(c.variable);
        qunsetenv("no_proxy");
        EXPECT_EQ(failed.exitCode, 255);
        const QStringList reasons = failed.trace.filter("Download of Block: ");
        EXPECT_EQ(reasons, c.lines) << failed.trace.join('\n').toStdString();
        for (const QString& line : c.lines)
            EXPECT_TRUE(failed.output.contains(line)) << "and on standard error: " << failed.output.toStdString();
        if (QString::fromLatin1(c.noProxy).contains("127.0.0.1")) {
            EXPECT_EQ(proxy.output().count("Block.7zip"), proxyRequestsBefore) << "the proxy was not asked";
        }
        EXPECT_FALSE(failed.trace.join('\n').contains("wrong"));
        EXPECT_FALSE(failed.output.contains("wrong"));
        EXPECT_FALSE(failed.output.contains("s3cret") || failed.trace.join('\n').contains("s3cret"));
    }
}

TEST_F(PackedWebMedia, AFullDataFolderSaysSo)
{
    // Where the block's files go: the first run shows it.
    expectBlockFetched(RunPacked(folder, BlockScript("Block", server->url("/files/Block.7zip"))));
    const QString blockFolder = QFileInfo(FindBelow(folder.machineRoot(), "/Block/noise.bin")).path();
    const QString dataFolder = QDir(folder.machineRoot()).relativeFilePath(QFileInfo(blockFolder).path());

    // A second machine whose data folder holds the small listed file, not the noise.
    SetupFolder full;
    ASSERT_TRUE(QDir().mkpath(full.machineRoot() + "/" + dataFolder));
    SmallFileSystem disk(16 * 1024, full.machineRoot() + "/" + dataFolder);
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const FailedRun failed = RunLogged(full, BlockScript("Block", server->url("/files/Block.7zip")));
    EXPECT_EQ(failed.exitCode, 255);
    const QString reason = "Extraction of Block: The files of Block could not be moved into the data folder: noise.bin: "
        + QString::fromLocal8Bit(std::strerror(ENOSPC));
    EXPECT_TRUE(failed.trace.contains(reason)) << failed.trace.join('\n').toStdString();
    EXPECT_TRUE(failed.output.contains(reason + "\n")) << failed.output.toStdString();
    EXPECT_TRUE(failed.trace.contains("<ScriptError>Runtime error in setup script: Line 2: Unable to extract installation "
                                      "data downloaded from the web</ScriptError>"))
        << failed.trace.join('\n').toStdString();
    EXPECT_EQ(FindBelow(full.machineRoot(), "/Block/noise.bin"), QString());
}

TEST_F(PackedWebMedia, LinksPlantedBesideTheMediaAreRemovedNeverWrittenThroughAndTheDownloadStartsOver)
{
    // Links where the partial download and its validator go, each leading to a file of
    // someone else's that must stay as it is.
    const QString data = folder.setupDir() + "/data/";
    QDir().mkpath(data);
    const QString victim = folder.path("victim.txt");
    tarn::test::WriteTestFile(victim, "untouched");
    for (const QString& name : {QString("Block.7zip.part"), QString("Block.7zip.part.version")})
        ASSERT_TRUE(QFile::link(victim, data + name)) << name.toStdString();

    const QString script = BlockScript("Block", server->url("/files/Block.7zip"));
    const FailedRun run = RunLogged(folder, script);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(tarn::test::ReadTestFile(victim), "untouched");
    EXPECT_EQ(tarn::test::ReadTestFile(FindBelow(folder.machineRoot(), "/placed/one.txt")), "one\r\n");
    EXPECT_TRUE(run.trace.contains("\"" + data + "Block.7zip.part\" was not used, it is a link: the download starts over"))
        << run.trace.join('\n').toStdString();
    EXPECT_TRUE(requests().contains("GET /files/Block.7zip 200 \"-\"")) << requests().join('\n').toStdString();

    // The block's fetch marker swapped for a link, and a validator link beside a partial
    // file of the run's own: the block is fetched again, from its first byte.
    const QString marker = FindBelow(folder.machineRoot(), "/Block/{0B0B0B0B-1111-4222-8333-944455556666}");
    ASSERT_FALSE(marker.isEmpty());
    ASSERT_TRUE(QFile::remove(marker) && QFile::link(victim, marker));
    const QString victimVersion = folder.path("version.txt");
    tarn::test::WriteTestFile(victimVersion, server->etag("files", "Block.7zip"));
    tarn::test::WriteTestFile(data + "Block.7zip.part", archive.left(5000));
    ASSERT_TRUE(QFile::link(victimVersion, data + "Block.7zip.part.version"));
    const qsizetype fetchesBefore = requests().count("GET /files/Block.7zip 200 \"-\"");
    const FailedRun again = RunLogged(folder, script);
    EXPECT_EQ(again.exitCode, 0) << again.output.toStdString();
    EXPECT_EQ(tarn::test::ReadTestFile(victim), "untouched");
    EXPECT_EQ(tarn::test::ReadTestFile(victimVersion), server->etag("files", "Block.7zip"));
    EXPECT_TRUE(again.trace.contains("\"" + data + "Block.7zip.part.version\" was not used, it is a link: the download starts over"))
        << again.trace.join('\n').toStdString();
    EXPECT_EQ(requests().count("GET /files/Block.7zip 200 \"-\""), fetchesBefore + 1) << requests().join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(marker).isFile() && !QFileInfo(marker).isSymLink());
}

TEST_F(PackedWebMedia, AnArchiveWithoutItsBlocksFolderIsNoted)
{
    const FailedRun run = RunLogged(folder, "cache-mode: 2\n" + Command("Web Media Block", {"Other", server->url("/files/Other.7zip")})
        + "> Install Files\n@media Other\\\n@media-id 4D\n| 1\n| 2\n| C:\\Target\\\n");
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.trace.contains("The archive Other.7zip holds no folder Other: nothing of the block was placed there"))
        << run.trace.join('\n').toStdString();
}

TEST_F(PackedWebMedia, APartialDownloadOfAnOlderVersionIsStartedOverAndSigtermLeavesNoSupportFolder)
{
    // The first run fetches the first version slowly and is ended by SIGTERM halfway.
    server->serveIn("slow", "Version.7zip", SevenZipArchive({{"Version/which.txt", "first"}, {"Version/noise.bin", kNoise}}));
    const QString script = BlockScript("Version", server->url("/slow/Version.7zip"));
    folder.build(ScriptHeader() + script);
    const QString part = folder.setupDir() + "/data/Version.7zip.part";
    {
        StartedSetup first(folder);
        ASSERT_TRUE(WaitForFile(part, 8192));
        EXPECT_EQ(folder.supportFolders().size(), 1);
        first.signal(SIGTERM);
        EXPECT_TRUE(first.endedBySignal());
    }
    EXPECT_EQ(folder.supportFolders(), QStringList()) << "the support folder goes with the run";
    EXPECT_TRUE(QFileInfo::exists(part));
    EXPECT_TRUE(QFileInfo::exists(folder.setupDir() + "/data/Version.7zip.part.version"));

    // Meanwhile the server got a second version: the partial file is of no use.
    const qsizetype held = QFileInfo(part).size();
    server->serveIn("slow", "Version.7zip", SevenZipArchive({{"Version/which.txt", "second"}}));
    const PackedOutcome second = RunPacked(folder, script);
    EXPECT_EQ(second.exitCode, 0) << second.output.toStdString();
    EXPECT_EQ(tarn::test::ReadTestFile(FindBelow(folder.machineRoot(), "/Version/which.txt")), "second");
    const QString range = QStringLiteral("GET /slow/Version.7zip 200 \"bytes=%1-\"").arg(held - 2048);
    EXPECT_TRUE(requests().contains(range)) << requests().join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(part));
}

TEST_F(PackedWebMedia, TheNextRunRemovesTheSupportFolderOfAKilledRunButNoOtherFolder)
{
    server->serveIn("slow", "Killed.7zip", SevenZipArchive({{"Killed/noise.bin", kNoise}}));
    folder.build(ScriptHeader() + BlockScript("Killed", server->url("/slow/Killed.7zip")));
    {
        StartedSetup killed(folder);
        ASSERT_TRUE(WaitForFile(folder.setupDir() + "/data/Killed.7zip.part", 4096));
        killed.signal(SIGKILL);
        EXPECT_TRUE(killed.endedBySignal());
    }
    const QStringList left = folder.supportFolders();
    ASSERT_EQ(left.size(), 1) << "nothing runs when a process is killed outright";

    // A folder a live run holds, and folders that only look like support folders.
    const QString temp = folder.temporaryFolder();
    QDir(temp).mkpath("vaq0000000live/held");
    QDir(temp).mkpath("vaq-notes");
    QDir(temp).mkpath("vaqSHOUTING");
    const int live = ::open(QFile::encodeName(temp + "/vaq0000000live").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX | LOCK_NB), 0);

    const FailedRun next = RunLogged(folder, Command("Set Variable", {"A", "1"}));
    ::close(live);
    EXPECT_EQ(next.exitCode, 0) << next.output.toStdString();
    EXPECT_TRUE(next.trace.contains("<EndedRuns>1</EndedRuns>")) << next.trace.join('\n').toStdString();
    QStringList kept = folder.supportFolders();
    kept.sort();
    EXPECT_EQ(kept, (QStringList{"vaq-notes", "vaq0000000live", "vaqSHOUTING"}));
    EXPECT_TRUE(QFileInfo(temp + "/vaq0000000live/held").isDir());
}

TEST_F(PackedWebMedia, TheOfflineBlockIsCopiedAndStaysBesideTheProgram)
{
    tarn::test::WriteTestFile(folder.setupDir() + "/data/offline/sub/file.txt", "offline\r\n");
    const PackedOutcome outcome = RunPacked(folder, BlockScript("OFFLINE", server->url("/files/unused.7zip")));
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
    EXPECT_EQ(outcome.kept.value("K_AFTER"), "ran") << outcome.output.toStdString();
    const QString copied = FindBelow(folder.machineRoot(), "/offline/sub/file.txt");
    EXPECT_FALSE(copied.isEmpty());
    EXPECT_EQ(tarn::test::ReadTestFile(copied), "offline\r\n");
    EXPECT_EQ(tarn::test::ReadTestFile(folder.setupDir() + "/data/offline/sub/file.txt"), "offline\r\n");
    EXPECT_EQ(requests(), QStringList());
}

} // namespace
