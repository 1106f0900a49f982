// Every web-server command in a packed script run silently by the setup program: this
// machine has no web server, so each gives the answer of a machine without one and the
// script goes on.
#include "tests/setup/files/packed_run.h"

#include <gtest/gtest.h>

using namespace tarn::setup::testing;

TEST(PackedIisCommands, AMachineWithoutAWebServerAnswersWithTheFailureValues)
{
    SetupFolder f;
    const QString script =
        Command("Set Variable", {"ANON", "unset"}) + Command("Set Variable", {"SITES", "unset"})
        // Results written as plain names and as "$NAME$".
        + Command("Get IIS Site List", {"SITES"}) + Keep("SITES")
        + Command("Set Variable", {"INDEX", "unset"})
        + Command("Get IIS Site Index", {"Default Web Site", "$INDEX$"}) + Keep("INDEX")
        + Command("Get IIS Property", {"TRUE", "", "1", "", "ServerComment", "SITEPROP"}) + Keep("SITEPROP")
        + Command("Get IIS Property", {"FALSE", "", "1", "tarn's \"docs\"/../x", "Path", "$FOLDERPROP$"})
        + Keep("FOLDERPROP")
        + Command("Set IIS Property", {"TRUE", "", "1", "", "ServerComment", "Tarn"})
        + Command("Create IIS Site",
                  {"Tarn Web", "not a number", "127.0.0.1", "tarn.local", "80", "443", "120", "TRUE", "TRUE", "TRUE",
                   "TRUE", "FALSE", "", "100", "1"})
        + Command("Create Virtual Folder",
                  {"tarn", "C:\\Inetpub\\tarn", "FALSE", "TRUE", "FALSE", "FALSE", "TRUE", "FALSE", "3|TarnPool",
                   "2|2", "TRUE", "default.htm,index.htm", "", "TRUE", "FALSE", "FALSE", ".q750=text/plain,.log", "1"})
        + Command("Delete Virtual Folder", {"1", "tarn"}) + Command("Delete IIS Site", {"1"})
        + Command("Control IIS Site", {"1", "0"}) + Command("Control IIS Site", {"7", "-1"})
        + Command("IIS Anonymous User", {"ANON"}) + Keep("ANON") + Command("IIS Anonymous User", {""})
        + Command("Set Variable", {"DONE", "yes"}) + Keep("DONE");
    const PackedOutcome out = RunPacked(f, script);
    EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
    EXPECT_EQ(out.kept.value("K_DONE"), "yes") << "the commands report nothing and the script goes on";
    EXPECT_TRUE(out.kept.contains("K_SITES"));
    EXPECT_EQ(out.kept.value("K_SITES"), "");
    EXPECT_EQ(out.kept.value("K_INDEX"), "0");
    EXPECT_EQ(out.kept.value("K_SITEPROP"), "!ERROR!");
    EXPECT_EQ(out.kept.value("K_FOLDERPROP"), "!ERROR!");
    EXPECT_EQ(out.kept.value("K_ANON"), "") << "the anonymous user cannot be read without a web server";
    // Without a web server the ASP.NET registration never runs.
    const QString tool = f.machineRoot() + "/drive_c/Windows/Microsoft.NET/Framework/v2.0.50727/aspnet_regiis.exe";
    EXPECT_FALSE(QFile::exists(tool));
}
