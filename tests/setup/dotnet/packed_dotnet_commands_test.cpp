// Every .NET command in a packed script run silently by the setup program, with and
// without the framework's tools in place.
#include "tests/setup/dotnet/stand_in_tool.h"
#include "tests/setup/files/packed_run.h"

#include <gtest/gtest.h>

using namespace tarn::setup::testing;

namespace {

const QString kAssembly = "C:\\Program Files\\Tarn\\Tarn Lib;`touch pwned` \"x\".dll";

QString everyCommand()
{
    return Command("Set Variable", {"ASM", kAssembly}) + "> Install Assembly\n@media-id 5E\n|\n|\n| $ASM$\n"
        + Command("Generate Native Images", {"$ASM$"}) + Command("Run .NET Installer Class", {"$ASM$", "TRUE"})
        + Command("Run .NET Installer Class", {"$ASM$", "FALSE"}) + Command("Register Assembly", {"$ASM$"})
        + Command("Remove Assemblies") + Command("Set Variable", {"DONE", "yes"}) + Keep("DONE");
}

} // namespace

TEST(PackedDotNetCommands, WithoutTheFrameworkToolsTheScriptGoesOn)
{
    SetupFolder f;
    const PackedOutcome out = RunPacked(f, everyCommand());
    EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
    EXPECT_EQ(out.kept.value("K_DONE"), "yes") << out.output.toStdString();
}

TEST(PackedDotNetCommands, TheVersion2ToolsRunHiddenAndWaitedForWithTheExactArguments)
{
    SetupFolder f;
    const QString record = f.path("record.txt");
    // Only the 2.0 folder gets tools; as the check below states, the missing 1.1 tools must fail
    // to start without stopping the script.
    for (const QString tool : {"ngen.exe", "installutil.exe", "regasm.exe"})
        PutStandInTool(f.machineRoot(), "v2.0.50727", tool, record);
    const PackedOutcome out = RunPacked(f, everyCommand());
    EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
    EXPECT_EQ(out.kept.value("K_DONE"), "yes") << "the missing 1.1 tools fail to start silently";
    // The expected lines come in call order: ngen once, installutil for TRUE with the plain path,
    // installutil for FALSE with /u before it, then regasm with /silent. "in=/dev/null
    // out=/dev/null" is what a hidden run leaves.
    EXPECT_EQ(ReadToolRecord(record), (QStringList{
                                          HiddenRunLine("ngen.exe", {kAssembly}),
                                          HiddenRunLine("installutil.exe", {kAssembly}),
                                          HiddenRunLine("installutil.exe", {"/u", kAssembly}),
                                          HiddenRunLine("regasm.exe", {kAssembly, "/silent"}),
                                      }))
        << "each path one argument, never shell text; the stand-in package lists no assemblies to remove";
}
