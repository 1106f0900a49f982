// Media blocks fetched by the setup program as its own process, silently ("/s"): a web
// block from nginx (whole, resumed, through an authenticating proxy, from the second
// mirror) and the offline block beside the program.
#include "tests/setup/files/packed_run.h"
#include "tests/setup/media/media_archive.h"
#include "tests/setup/media/nginx_server.h"
#include "tests/setup/media/tinyproxy_server.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "tests/support/test_files.h"

#include <gtest/gtest.h>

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

// A script that names the block with its mirrors and runs "Install Files" on it, then
// marks that it went on.
QString BlockScript(const QString& block, const QString& mirrors)
{
    return "cache-mode: 2\n"
           "media-file: Block|a\\one.txt|placed\n"
           + Command("Web Media Block", {"Block", mirrors})
           + "> Install Files\n@media " + block + "\\\n@media-id 4D\n| 1\n| 2\n| C:\\Target\\\n"
           + Command("Set Variable", {"AFTER", "ran"}) + Keep("AFTER");
}

class PackedWebMedia : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
            qunsetenv(name);
        server = new NginxServer;
        archive = SevenZipArchive({{"Block/a/one.txt", "one\r\n"}, {"Block/noise.bin", kNoise}});
        if (server->running())
            server->serve("Block.7zip", archive);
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
    SetupFolder folder;
    qsizetype before = 0;
};

NginxServer* PackedWebMedia::server = nullptr;
QByteArray PackedWebMedia::archive;

TEST_F(PackedWebMedia, AWholeBlockIsDownloadedAndPlaced)
{
    expectBlockFetched(RunPacked(folder, BlockScript("Block", server->url("/files/Block.7zip"))));
    EXPECT_TRUE(requests().contains("GET /files/Block.7zip 200 \"-\"")) << requests().join('\n').toStdString();
}

TEST_F(PackedWebMedia, ADownloadCutShortIsResumed)
{
    // What an earlier run left when its connection broke after 5000 bytes.
    tarn::test::WriteTestFile(folder.setupDir() + "/data/Block.7zip.part", archive.left(5000));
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

TEST_F(PackedWebMedia, AFailedFetchEndsTheScriptWithTheError)
{
    folder.build(ScriptHeader() + BlockScript("Block", server->url("/missing/Block.7zip")));
    EXPECT_EQ(folder.run({"/s"}), 0) << folder.output().toStdString();
    EXPECT_TRUE(folder.output().contains("Unable to download installation data from the web")) << folder.output().toStdString();
    EXPECT_EQ(FindBelow(folder.machineRoot(), "/placed/one.txt"), QString());
    EXPECT_EQ(FindBelow(folder.machineRoot(), "setup.dat"), QString()) << "the script ended at the failed command";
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
