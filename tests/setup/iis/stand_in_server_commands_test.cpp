// The IIS commands against a web server's configuration held in memory: each command's
// way through the configuration when the server is there.
#include "setup/iis/iis_commands.h"
#include "setup/iis/iis_routines.h"
#include "tests/setup/engine/script_run.h"
#include "tests/setup/iis/stand_in_web_server.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;

namespace {

// A run of the IIS commands against the given server.
class ServerRun : public ScriptRun {
public:
    // Hands the context's command table to AddIisCommands and points the context at the shared
    // server, so the test keeps its own handle on the same in-memory tree and can read it after
    // the run.
    explicit ServerRun(const std::shared_ptr<StandInWebServer>& server)
    {
        AddIisCommands(ctx.commands);
        ctx.webServer = server;
    }
};

QString siteCommand(const QString& description, const QString& number)
{
    return Cmd("Create IIS Site", {description, number, "127.0.0.1", "tarn.local", "8080", "8443", "120", "TRUE", "TRUE", "TRUE",
                                   "FALSE", "FALSE", "", "50", "1"});
}

} // namespace

// One script makes two sites, lists them, finds one by description, adds a virtual folder to site
// 5, and then reads, writes and reads site properties, including one that does not exist.
TEST(IisCommandsOnAServer, SitesAndVirtualFoldersAreMadeReadAndChanged)
{
    auto server = std::make_shared<StandInWebServer>();
    ServerRun r(server);
    const QString script = siteCommand("Tarn Web", "5") + siteCommand("Second", "next")
        + Cmd("Get IIS Site List", {"SITES"}) + Cmd("Get IIS Site Index", {"Second", "INDEX"})
        + Cmd("Create Virtual Folder", {"docs", "C:\\Tarn\\docs", "FALSE", "TRUE", "FALSE", "TRUE", "TRUE", "FALSE", "2|TarnPool",
                                        "1|0", "TRUE", "index.htm", "", "TRUE", "FALSE", "FALSE",
                                        ".q750=application/x-tarn,.log=text/plain", "5"})
        + Cmd("Get IIS Property", {"FALSE", "", "5", "docs", "Path", "FOLDERPATH"})
        + Cmd("Set IIS Property", {"TRUE", "", "5", "", "ServerComment", "Tarn Web 2"})
        + Cmd("Get IIS Property", {"TRUE", "", "5", "", "ServerComment", "COMMENT"})
        + Cmd("Get IIS Property", {"TRUE", "", "5", "", "NoSuchProperty", "MISSING"});
    // Asserting here stops the checks below from reading a half-built configuration; the last
    // script error is printed on failure.
    ASSERT_EQ(r.run(script), ScriptOutcome::Finished) << r.ctx.lastScriptError.toStdString();

    // Sites are children of the service named by their decimal number, so site 5 is the child
    // named "5".
    const auto site = server->site(5);
    ASSERT_TRUE(site);
    // These are read from stored, not unsaved, so they are only there after setInfo. ServerComment
    // "Tarn Web 2" shows that Set IIS Property overwrote the description the site was created
    // with.
    const QMap<QString, QVariant> expectedSite{
        {"ServerComment", "Tarn Web 2"}, {"ServerBindings", "127.0.0.1:8080:tarn.local"},
        {"SecureBindings", "127.0.0.1:8443:tarn.local"}, {"ConnectionTimeout", 120}, {"AllowKeepAlive", true},
        {"LogType", 1}, {"DontLog", false}, {"MaxConnections", 50}, {"ServerSize", 1}};
    for (auto it = expectedSite.begin(); it != expectedSite.end(); ++it)
        EXPECT_EQ(site->stored.value(it.key()), it.value()) << it.key().toStdString();
    // Calls are recorded on the service node by invoke; two sites give two identical entries.
    EXPECT_EQ(server->service().calls, (QStringList{"EnableWebServiceExtension(ASP)", "EnableWebServiceExtension(ASP)"}))
        << "each site asks for ASP";
    // Site 5 is already taken when "next" is read, so the first free number is 1.
    ASSERT_TRUE(server->site(1)) << "a site number that is no number takes the first free one";
    EXPECT_EQ(server->site(1)->stored.value("ServerComment"), "Second");

    // Entries are separated by either LF or CRLF, and they come in the order the sites were made.
    EXPECT_EQ(r.value("SITES").split(QRegularExpression("\r?\n")), (QStringList{"Tarn Web", "Second"}));
    // The index is the site's number: "Second" got 1 above.
    EXPECT_EQ(r.value("INDEX"), "1");
    EXPECT_EQ(r.value("FOLDERPATH"), "C:\\Tarn\\docs");
    EXPECT_EQ(r.value("COMMENT"), "Tarn Web 2");
    EXPECT_EQ(r.value("MISSING"), kIisPropertyError);

    // The folder "docs" is kept under the name "Root/docs" as a direct child of the site node.
    const auto folder = site->find("IIsWebVirtualDir", "Root/docs");
    ASSERT_TRUE(folder);
    // "2|TarnPool" gives both AppPoolId and AppFriendlyName the value "TarnPool", and "index.htm"
    // becomes DefaultDoc.
    const QMap<QString, QVariant> expectedFolder{
        {"Path", "C:\\Tarn\\docs"}, {"AccessRead", true}, {"AccessWrite", false}, {"AccessSource", false},
        {"EnableDirBrowsing", true}, {"DontLog", false}, {"ContentIndexed", false}, {"AppPoolId", "TarnPool"},
        {"AppFriendlyName", "TarnPool"}, {"AccessScript", true}, {"AccessExecute", false}, {"EnableDefaultDoc", true},
        {"DefaultDoc", "index.htm"}, {"EnableDocFooter", false}, {"AuthAnonymous", true}, {"AuthNTLM", false},
        {"AuthBasic", false}};
    for (auto it = expectedFolder.begin(); it != expectedFolder.end(); ++it)
        EXPECT_EQ(folder->stored.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(folder->calls, QStringList{"AppCreate2(2)"}) << "isolation 2 is the pooled application mode";
    // MimeMap is a list of maps; each entry is rebuilt here as "extension=type", so the comparison
    // also checks the order of the comma-separated input.
    QStringList mime;
    for (const QVariant& entry : folder->stored.value("MimeMap").toList())
        mime << entry.toMap().value("Extension").toString() + "=" + entry.toMap().value("MimeType").toString();
    EXPECT_EQ(mime, (QStringList{".q750=application/x-tarn", ".log=text/plain"}));
    // The service begins with an empty AppPools container, so finding TarnPool in it shows the
    // command created it.
    EXPECT_TRUE(server->service().find("IISApplicationPools", "AppPools")->find("IISApplicationPool", "TarnPool"))
        << "the missing pool was made";
}

TEST(IisCommandsOnAServer, SitesAreControlledAskedForTheirUserAndDeleted)
{
    // The server outlives each ServerRun, so the sites made in the first run are still there for
    // the later runs.
    auto server = std::make_shared<StandInWebServer>();
    {
        // This run makes site 5 and site 1, plus a folder on site 5 whose options are mostly
        // empty. The scope ends this run's context before the cases below begin.
        ServerRun r(server);
        ASSERT_EQ(r.run(siteCommand("Tarn Web", "5") + siteCommand("Second", "1")
                        + Cmd("Create Virtual Folder", {"docs", "C:\\Tarn\\docs", "", "TRUE", "", "", "", "", "0", "0", "", "",
                                                        "", "", "", "", "", "5"})),
                  ScriptOutcome::Finished)
            << r.ctx.lastScriptError.toStdString();
    }
    // An operation code, the method calls it must record on the site, and the Status the site must
    // have afterwards.
    struct Case {
        const char* operation;
        QStringList calls;
        int state;
    };
    // Every case starts from a stopped site. For example, "2" records Start() and then Pause() and
    // ends at kSitePaused (6), while "-1" records nothing and leaves Status at kSiteStopped.
    const Case cases[] = {
        {"1", {"Stop()"}, kSiteStopped},
        {"0", {"Start()"}, kSiteStarted},
        {"2", {"Start()", "Pause()"}, kSitePaused},
        {"3", {"Start()", "Continue()"}, kSiteStarted},
        {"-1", {}, kSiteStopped}, // asks only whether the site is there
    };
    for (const Case& c : cases) {
        // Clearing the calls and resetting Status lets each case see only its own calls, starting
        // from the same state.
        server->site(5)->calls.clear();
        server->site(5)->stored.insert("Status", kSiteStopped);
        // Each case gets a new context over the same server.
        ServerRun r(server);
        ASSERT_EQ(r.run(Cmd("Control IIS Site", {"5", c.operation})), ScriptOutcome::Finished) << r.ctx.lastScriptError.toStdString();
        EXPECT_EQ(server->site(5)->calls, c.calls) << c.operation;
        EXPECT_EQ(server->site(5)->stored.value("Status"), c.state) << c.operation;
    }

    // Reads the anonymous user, then deletes the folder and site 1, all in one script.
    ServerRun r(server);
    ASSERT_EQ(r.run(Cmd("IIS Anonymous User", {"USER"}) + Cmd("Delete Virtual Folder", {"5", "docs"}) + Cmd("Delete IIS Site", {"1"})),
              ScriptOutcome::Finished)
        << r.ctx.lastScriptError.toStdString();
    EXPECT_EQ(r.value("USER"), kStandInAnonymousUser);
    EXPECT_FALSE(server->site(2)) << "the site made to ask for the user is gone again";
    EXPECT_FALSE(server->site(5)->find("IIsWebVirtualDir", "Root/docs"));
    EXPECT_FALSE(server->site(1));
    EXPECT_TRUE(server->site(5));
    // Once site 1 is deleted, 1 is the lowest free number again, even though site 5 still exists.
    EXPECT_EQ(NextFreeSiteNumber(r.ctx), 1);
}
