// Plug-in commands in packed scripts run by the setup program: the sample plug-in
// changes variables and reports progress; failing, empty, unterminated and missing
// plug-ins take the paths the setup program gives them.
#include "tests/setup/files/packed_run.h"

#include "platform/registry/registry.h"
#include "tests/support/local_user.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tarn::setup::testing;

namespace {

// Declares both plug-in commands at the head of each script body so that the commands can be used.
const QString kPlugins = QStringLiteral("plugin: Sample Action\nplugin: Not A Plugin\n");

// The plug-ins ship in the resource archive, which lands in the support folder.
Built withPlugins()
{
    // Both libraries go into the resource archive by file name: the sample plug-in and the library
    // with no entry point.
    Built built;
    built.resourceFiles.insert(QStringLiteral("sample_plugin.so"), ReadAll(QStringLiteral(SAMPLE_PLUGIN_FILE)));
    built.resourceFiles.insert(QStringLiteral("no_entry.so"), ReadAll(QStringLiteral(NO_ENTRY_PLUGIN_FILE)));
    return built;
}

// By default the command runs the sample plug-in from design.dll\sample_plugin.so.
QString sample(const QString& parameters, const QString& library = QStringLiteral("design.dll\\sample_plugin.so"))
{
    return Command(QStringLiteral("Sample Action"), {parameters, library});
}

} // namespace

TEST(PackedPluginCommands, TheSamplePluginChangesVariablesAndReportsProgress)
{
    SetupFolder f;
    // COLOR goes red, then blue, then green, and SIZE keeps its space. The second call passes the
    // literal "$COLOR$", so COUNT must not come out as "blue".
    const QString body = kPlugins + Command("Set Variable", {"COLOR", "red"}) + Command("Set Variable", {"KEPT", "yes"})
        + sample("set,COLOR=blue,SIZE=two words") + sample("set,COLOR=green,COUNT=$COLOR$") + Keep("COLOR") + Keep("COUNT") + Keep("SIZE")
        + Keep("KEPT") + Keep("PROGRESS_ANSWER") + Keep("PLUGIN_VALUE") + Keep("PARAMS");
    const PackedOutcome out = RunPacked(f, body, withPlugins());
    EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
    EXPECT_EQ(out.kept.value("K_COLOR"), "green");
    EXPECT_EQ(out.kept.value("K_SIZE"), "two words");
    EXPECT_EQ(out.kept.value("K_KEPT"), "yes");
    // The progress call let the plug-in go on; the plug-in's value lives on from one
    // command to the next; the parameter text arrives unexpanded.
    EXPECT_EQ(out.kept.value("K_PROGRESS_ANSWER"), "1");
    // Two calls gave 2, the single call in the unterminated test gives 1: the count lives on
    // across calls.
    EXPECT_EQ(out.kept.value("K_PLUGIN_VALUE"), "2");
    EXPECT_NE(out.kept.value("K_COUNT"), "blue") << "the plug-in got the parameter text expanded";
    EXPECT_TRUE(out.kept.value("K_PARAMS").startsWith("set,COLOR=green,COUNT="));
}

TEST(PackedPluginCommands, FailingPluginsLeaveTheVariablesAsTheyWere)
{
    struct Case {
        const char* parameters;
        const char* library;
    };
    // The plug-in reports failure, throws, or the library has no entry point: in each case COLOR
    // stays red and the script goes on.
    const Case cases[] = {
        {"fail,COLOR=blue", "design.dll\\sample_plugin.so"},
        {"throw,COLOR=blue", "design.dll\\sample_plugin.so"},
        {"set,COLOR=blue", "design.dll\\no_entry.so"},
    };
    // A fresh setup folder per case, so one failure cannot affect the next case's variables.
    for (const Case& c : cases) {
        SetupFolder f;
        const QString body = kPlugins + Command("Set Variable", {"COLOR", "red"}) + sample(c.parameters, c.library)
            + Command("Set Variable", {"AFTER", "ran"}) + Keep("COLOR") + Keep("AFTER");
        const PackedOutcome out = RunPacked(f, body, withPlugins());
        EXPECT_EQ(out.kept.value("K_COLOR"), "red") << c.parameters << out.output.toStdString();
        EXPECT_EQ(out.kept.value("K_AFTER"), "ran") << c.parameters;
    }
}

TEST(PackedPluginCommands, AnUnterminatedAnswerIsReadOnlyUpToItsEnd)
{
    SetupFolder f;
    // The "short" answer lacks its terminator, yet its COLOR=blue is still read and applied.
    const QString body = kPlugins + sample("short,COLOR=blue") + Keep("COLOR") + Keep("PLUGIN_VALUE");
    const PackedOutcome out = RunPacked(f, body, withPlugins());
    EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
    EXPECT_EQ(out.kept.value("K_COLOR"), "blue");
    EXPECT_EQ(out.kept.value("K_PLUGIN_VALUE"), "1");
}

TEST(PackedPluginCommands, AnEmptyAnswerEndsTheScriptWithGeneralSetupFailure)
{
    SetupFolder f;
    // BEFORE is kept ahead of the plug-in call, so its value shows the script ran up to that
    // point.
    const QString body = kPlugins + Command("Set Variable", {"BEFORE", "ran"}) + Keep("BEFORE") + sample("empty")
        + Command("Set Variable", {"AFTER", "ran"}) + Keep("AFTER");
    const PackedOutcome out = RunPacked(f, body, withPlugins());
    EXPECT_TRUE(out.output.contains("General setup failure")) << out.output.toStdString();
    EXPECT_EQ(out.kept.value("K_BEFORE"), "ran");
    // The script ended at the empty answer, so AFTER was never set or kept.
    EXPECT_FALSE(out.kept.contains("K_AFTER"));
}

TEST(PackedPluginCommands, AMissingLibraryWithoutMediaFieldIsSkipped)
{
    SetupFolder f;
    // Without an @media line, a missing library only gives a message; the script goes on and exits
    // with 0.
    const QString body = kPlugins + sample("set,COLOR=blue", "design.dll\\missing.so")
        + Command("Set Variable", {"AFTER", "ran"}) + Keep("AFTER");
    const PackedOutcome out = RunPacked(f, body, withPlugins());
    EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
    EXPECT_TRUE(out.output.contains("Unable to load plug-in library")) << out.output.toStdString();
    EXPECT_EQ(out.kept.value("K_AFTER"), "ran");
}

TEST(PackedPluginCommands, AMediaFieldFindsTheLibraryBesideTheDataOrEndsTheScript)
{
    SetupFolder f;
    // The @media line after a command gives the library's media folder, so the library is looked
    // for at data/PLUG/design.dll.
    const QString found = sample("set,COLOR=blue") + "@media PLUG\\\n" + Keep("COLOR");
    // Missing even with a media field: the script ends with the sources message and never reaches
    // AFTER.
    const QString missing = sample("set,COLOR=green", "design.dll\\missing.so") + "@media PLUG\\\n"
        + Command("Set Variable", {"AFTER", "ran"}) + Keep("AFTER");
    const QString folder = f.setupDir() + "/data/PLUG/design.dll";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SAMPLE_PLUGIN_FILE), folder + "/sample_plugin.so"));
    const PackedOutcome out = RunPacked(f, kPlugins + found + missing, withPlugins());
    EXPECT_EQ(out.kept.value("K_COLOR"), "blue") << out.output.toStdString();
    EXPECT_TRUE(out.output.contains("Original setup sources required to complete operation, sources not found"))
        << out.output.toStdString();
    // The script ended at the second plug-in command.
    EXPECT_FALSE(out.kept.contains("K_AFTER"));
}

// A run as root loads no plug-in library that another account could have changed: one
// in a folder of the setup's data opened to that account is not loaded, the variables
// stay as they were, and the trace log names the folder and its owner.
TEST(PackedPluginCommands, RootLoadsNoPluginAnotherAccountCouldChange)
{
    // Chowning the folder to a second account needs root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "the rule is root's; making the second account needs root too";
    tarn::testing::LocalUser account(QStringLiteral("g"));
    if (!account.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    SetupFolder f;
    const QString folder = f.setupDir() + "/data/PLUG/design.dll";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SAMPLE_PLUGIN_FILE), folder + "/sample_plugin.so"));
    // The library file still belongs to root; only its folder is handed to the account, which is
    // enough for refusal.
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), account.uid(), account.gid()), 0);
    const QString log = f.path("trace.log");
    const PackedOutcome out = RunPackedWith(f,
                                            kPlugins + Command("Set Variable", {"COLOR", "red"}) + Keep("COLOR")
                                                + sample("set,COLOR=blue") + "@media PLUG\\\n",
                                            {"/s", "/l=" + log}, withPlugins());
    EXPECT_EQ(out.kept.value("K_COLOR"), "red") << out.output.toStdString();
    const QString traced = QString::fromUtf8(ReadAll(log));
    // The canonical path is compared, so links inside the temporary path do not keep the names
    // from matching.
    EXPECT_TRUE(traced.contains(QDir(folder).canonicalPath() + ": it belongs to " + account.name())) << traced.toStdString();
}

// Cache mode 3: a library missing under the data folder is looked for with the
// installed product, whose registration names its setup program, or in the "/p="
// sources folder, which wins over the registration. The engine cache is the installed
// product's own folder (where the run keeps its instance data).
TEST(PackedPluginCommands, CacheModeThreeFindsTheLibraryWithTheInstalledProductOrTheSourcesFolder)
{
    // Every case registers the product; the switch decides whether the "/p=" sources folder is
    // searched.
    struct Case {
        const char* name;
        bool registered;
        bool sourcesSwitch;
        const char* libraryIn; // "cache", "sources" or "" (nowhere)
        const char* expected;
    };
    // The library lies in the installed product's folder or in the sources folder, or nowhere; the
    // sources folder is found only with the switch.
    const Case cases[] = {
        {"registered product", true, false, "cache", "blue"},
        {"sources folder without the switch", true, false, "sources", ""},
        {"sources switch over registration", true, true, "sources", "blue"},
        {"nowhere", true, true, "", ""},
    };
    for (const Case& c : cases) {
        SetupFolder f;
        const QString cache = f.machineRoot() + "/drive_c/Cache/Tarn";
        const QString sources = f.path("sources");
        if (c.registered) {
            tarn::registry::Registry reg;
            // The quoted setup path "C:\Cache\Tarn\setup" names the installed product; the test
            // expects ENGINECACHE to come out as its folder, C:\Cache\Tarn\.
            ASSERT_TRUE(reg.setValue(tarn::registry::Root::CurrentUser,
                                     "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarn Suite",
                                     "UninstallString",
                                     tarn::registry::Value::fromString("\"C:\\Cache\\Tarn\\setup\" REMOVE=TRUE")));
        }
        // With no library ("" for libraryIn) the sources path is chosen, but nothing is copied
        // there.
        const QString libraryFolder = QString::fromLatin1(c.libraryIn) == "cache" ? cache : sources;
        if (*c.libraryIn) {
            ASSERT_TRUE(QDir().mkpath(libraryFolder + "/PLUG/design.dll"));
            ASSERT_TRUE(QFile::copy(QStringLiteral(SAMPLE_PLUGIN_FILE), libraryFolder + "/PLUG/design.dll/sample_plugin.so"));
        }
        const QString body = "cache-mode: 3\n" + kPlugins + Command("Set Variable", {"ALLUSERS", "FALSE"})
            + Keep("ALLUSERS") + Keep("ENGINECACHE") + Keep("UNINSTALLLINK") + sample("set,COLOR=blue")
            + "@media PLUG\\\n" + Keep("COLOR");
        QStringList arguments{"/s"};
        if (c.sourcesSwitch)
            arguments << "/p=" + sources;
        const PackedOutcome out = RunPackedWith(f, body, arguments, withPlugins());
        EXPECT_EQ(out.kept.value("K_COLOR"), c.expected) << c.name << ": " << out.output.toStdString();
        EXPECT_EQ(out.kept.value("K_ENGINECACHE"), "C:\\Cache\\Tarn\\") << c.name;
        // The same registered string without its quotes: C:\Cache\Tarn\setup REMOVE=TRUE.
        EXPECT_EQ(out.kept.value("K_UNINSTALLLINK"), "C:\\Cache\\Tarn\\setup REMOVE=TRUE") << c.name;
        // Each case where the library was not found must end with the sources-required message.
        if (!*c.expected) {
            EXPECT_TRUE(out.output.contains("Original setup sources required")) << c.name;
        }
    }
}
