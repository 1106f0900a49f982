// The web-server commands in-process: what they read as numbers, and what a machine
// without a web server answers.
#include "setup/iis/iis_commands.h"
#include "setup/iis/iis_routines.h"
#include "tests/setup/engine/script_run.h"

#include <gtest/gtest.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;

namespace {

// Adds the web-server commands to ScriptRun's command table, which the plain run does not hold.
class IisRun : public ScriptRun {
public:
    IisRun() { AddIisCommands(ctx.commands); }
};

} // namespace

// Called directly, without a script. Each routine gives its failure value, such as an empty text,
// zero, false or -1. GetIISProperty also overwrites the value with kIisPropertyError.
// VirtualFolderPath works without a server: an empty name gives "Root", and other names go under
// it.
TEST(IisRoutines, EachGivesItsFailureValueWithoutAWebServer)
{
    ScriptRun r;
    EngineContext& ctx = r.ctx;
    EXPECT_EQ(GetIISSiteList(ctx), "");
    EXPECT_EQ(GetIISSiteIndex(ctx, "Default Web Site"), 0);
    QString value = "old";
    EXPECT_FALSE(GetIISProperty(ctx, 1, false, "docs", "Path", value));
    EXPECT_EQ(value, kIisPropertyError);
    EXPECT_FALSE(SetIISProperty(ctx, 1, true, "", "ServerComment", "x"));
    EXPECT_FALSE(CreateIISSite(ctx, SiteSettings{}));
    EXPECT_FALSE(CreateVirtualFolder(ctx, VirtualFolderSettings{}));
    EXPECT_FALSE(DeleteVirtualFolder(ctx, 1, "docs"));
    EXPECT_FALSE(DeleteIISSite(ctx, 1));
    EXPECT_EQ(GetIISSiteStatus(ctx, 1), -1);
    EXPECT_FALSE(ControlIISSite(ctx, 1, 0));
    EXPECT_EQ(GetIISAnonymousUser(ctx), "");
    EXPECT_EQ(NextFreeSiteNumber(ctx), -1);
    EXPECT_EQ(VirtualFolderPath(""), "Root");
    EXPECT_EQ(VirtualFolderPath("docs"), "Root/docs");
}

// A fresh run for each case. An empty text counts as no number too, and the error names the text
// as given.
TEST(IisCommands, ANumberParameterThatIsNoNumberIsAScriptError)
{
    struct Case {
        QString script;
        QString bad;
    };
    const Case cases[] = {
        {Cmd("Get IIS Property", {"TRUE", "", "one", "", "Path", "P"}), "one"},
        {Cmd("Set IIS Property", {"TRUE", "", "n1", "", "Path", "v"}), "n1"},
        {Cmd("Delete IIS Site", {"first"}), "first"},
        {Cmd("Delete Virtual Folder", {"", "docs"}), ""},
        {Cmd("Control IIS Site", {"1", "start"}), "start"},
        {Cmd("Create IIS Site", {"d", "any", "", "", "80", "443", "slow", "", "", "", "", "", "", "1", "1"}), "slow"},
        {Cmd("Create Virtual Folder", {"a", "C:\\x", "", "", "", "", "", "", "0", "one|2", "", "", "", "", "", "", "", "1"}),
         "one"},
    };
    for (const Case& c : cases) {
        IisRun r;
        EXPECT_EQ(r.run(c.script), ScriptOutcome::ScriptError) << c.script.toStdString();
        EXPECT_TRUE(r.ctx.lastScriptError.contains("'" + c.bad + "' is not a valid integer value"))
            << r.ctx.lastScriptError.toStdString();
    }
}

// "next" as the site number is no script error, and the script goes on, as DONE shows.
TEST(IisCommands, ASiteNumberThatIsNoNumberTakesTheNextFreeOne)
{
    IisRun r;
    EXPECT_EQ(r.run(Cmd("Create IIS Site", {"d", "next", "", "", "80", "443", "120", "", "", "", "", "TRUE", "", "0", "1"})
                    + SetVar("DONE", "yes")),
              ScriptOutcome::Finished);
    EXPECT_EQ(r.value("DONE"), "yes");
}

// An empty variable name writes nothing, while the named variable U is emptied because no
// anonymous user is found.
TEST(IisCommands, AnEmptyAnonymousUserVariableWritesNothing)
{
    IisRun r;
    ASSERT_EQ(r.run(SetVar("U", "kept") + Cmd("IIS Anonymous User", {""}) + Cmd("IIS Anonymous User", {"U"})),
              ScriptOutcome::Finished);
    EXPECT_EQ(r.value("U"), "");
}
