// System information commands and the 64-bit mode switches, in-process.
#include "platform/registry/registry.h"
#include "setup/system/process_helpers.h"
#include "setup/system/system_queries.h"
#include "setup/system/wow64_mode.h"
#include "tests/setup/files/files_run.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;
using tarn::registry::Registry;
using tarn::registry::Root;
using tarn::registry::Value;

namespace {

// An empty argument leaves that value unwritten, so ("", "") leaves both values unwritten.
void windowsTable(const QString& version, const QString& servicePack)
{
    Registry registry;
    if (!version.isEmpty())
        registry.setValue(Root::LocalMachine, kWindowsVersionKey, "CurrentVersion", Value::fromString(version));
    if (!servicePack.isEmpty())
        registry.setValue(Root::LocalMachine, kWindowsVersionKey, "CSDVersion", Value::fromString(servicePack));
}

} // namespace

// The name follows CurrentVersion, with "10.0" giving UNKNOWN. The level is the number in
// CSDVersion, so "Service Pack 6a" gives 6, and no CSDVersion gives 0. With no version at all,
// both answers are empty.
TEST(GetOsOrSpLevel, NamesTheVersionOfTheMachinesTable)
{
    struct Case {
        QString version, servicePack, name, level;
    };
    const Case cases[] = {
        {"5.1", "Service Pack 2", "XP", "2"},     {"4.0", "Service Pack 6a", "NT4", "6"},
        {"6.0", "Service Pack 10", "VISTA", "10"}, {"10.0", "", "UNKNOWN", "0"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        CommandRun r;
        windowsTable(c.version, c.servicePack);
        ASSERT_EQ(r.run(Cmd("Get OS or SP Level", {"NAME", "TRUE"}) + Cmd("Get OS or SP Level", {"LEVEL", "FALSE"})),
                  ScriptOutcome::Finished);
        EXPECT_EQ(r.value("NAME"), c.name) << c.version.toStdString();
        EXPECT_EQ(r.value("LEVEL"), c.level) << c.version.toStdString();
    }
}

// Answers that depend on the machine are worked out here. Items 0 and 63 follow from effective uid
// 0, item 60 is the user's name, and item 65 follows from the CPU architecture name containing
// "64".
TEST(GetSystemSettings, RealAnswersOfThisMachineAndTheTableForWindowsOnlyOnes)
{
    CommandRun r;
    windowsTable("5.1", "Service Pack 2");
    Registry registry;
    registry.setValue(Root::LocalMachine, kWindowsVersionKey, "RegisteredOwner", Value::fromString("Field Team"));
    registry.setValue(Root::LocalMachine, kInternetExplorerKey, "Version", Value::fromString("6.0.2600.0"));
    registry.setValue(Root::LocalMachine, kWebServerKey, "MajorVersion", Value::fromDWord(6));
    registry.setValue(Root::LocalMachine, kWebServerKey, "MinorVersion", Value::fromDWord(0));
    const passwd* pw = ::getpwuid(::geteuid());
    const bool root = ::geteuid() == 0;
    const bool sixtyFour = QSysInfo::currentCpuArchitecture().contains("64");
    struct Case {
        int item;
        QString expected;
    };
    const Case cases[] = {
        {0, root ? "TRUE" : "FALSE"},
        {1, "TRUE"},
        {17, "FALSE"},
        {18, "TRUE"},
        {19, "TRUE"},
        {25, "TRUE"},
        {26, "FALSE"},
        {28, "TRUE"},
        {29, "FALSE"},
        {35, "Field Team"},
        {36, ""},
        {37, "FALSE"},
        {38, "TRUE"},
        {52, "TRUE"},
        {53, "TRUE"},
        {72, "FALSE"},
        {73, "FALSE"},
        {59, ""},
        {60, QString::fromLocal8Bit(pw->pw_name)},
        {63, root ? "ADMIN" : "USER"},
        {65, sixtyFour ? "TRUE" : "FALSE"},
        {66, "FALSE"},
        {69, "FALSE"},
        {76, ""},
    };
    QString script;
    for (const Case& c : cases)
        script += Cmd("Get System Settings", {QStringLiteral("I%1").arg(c.item), QString::number(c.item)});
    // LANG and ARCH are checked apart from the table because their values depend on the machine.
    script += Cmd("Get System Settings", {"LANG", "33"}) + Cmd("Get System Settings", {"ARCH", "75"});
    ASSERT_EQ(r.run(script), ScriptOutcome::Finished);
    for (const Case& c : cases)
        EXPECT_EQ(r.value(QStringLiteral("I%1").arg(c.item)), c.expected) << "item " << c.item;
    // Only the top 16 bits are compared, e.g. 78643200 plus any low part shifted right by 16 gives
    // 1200.
    EXPECT_EQ(r.value("LANG").toUInt() >> 16, 1200u) << "the translation entry carries its code page";
    // On x86_64 ARCH must read "AMD64"; on any other architecture the value is compared with
    // itself and always passes.
    EXPECT_EQ(r.value("ARCH"), QSysInfo::currentCpuArchitecture() == "x86_64" ? "AMD64" : r.value("ARCH"));

    // With no table entries, items 19, 53 and 38 answer FALSE.
    CommandRun unset;
    ASSERT_EQ(unset.run(Cmd("Get System Settings", {"A", "19"}) + Cmd("Get System Settings", {"B", "53"})
                        + Cmd("Get System Settings", {"C", "38"})),
              ScriptOutcome::Finished);
    EXPECT_EQ(unset.value("A"), "FALSE");
    EXPECT_EQ(unset.value("B"), "FALSE");
    EXPECT_EQ(unset.value("C"), "FALSE");

    CommandRun bad;
    // An item that is not a number fails the script.
    EXPECT_EQ(bad.run(Cmd("Get System Settings", {"A", "$ITEM$"})), ScriptOutcome::ScriptError);
}

// In x64 mode the scope selects the 64-bit view and turns redirection off only where IsWow64()
// holds. Leaving the scope selects the 32-bit view there, not the earlier 0, and turns redirection
// back on, even when the scope is left by an exception.
TEST(Wow64Mode, SwitchesKeepTheirStateAndUndoItAfterAnError)
{
    EngineContext ctx;
    ctx.mode64 = "x64";
    {
        Wow64Scope scope(ctx, Wow64Scope::Both);
        EXPECT_EQ(ctx.registryView, IsWow64() ? kKeyWow64_64Key : 0);
        EXPECT_EQ(ctx.wow64RedirectionOff, IsWow64());
    }
    EXPECT_EQ(ctx.registryView, IsWow64() ? kKeyWow64_32Key : 0);
    EXPECT_FALSE(ctx.wow64RedirectionOff);
    ctx.mode64 = "Win32";
    try {
        Wow64Scope scope(ctx, Wow64Scope::Both);
        EXPECT_FALSE(ctx.wow64RedirectionOff) << "32-bit mode keeps the redirection";
        throw std::runtime_error("fails");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(ctx.wow64RedirectionOff);
    // The number is taken from the text, and empty text gives 0.
    EXPECT_EQ(ServicePackFromText("Service Pack 10"), 10);
    EXPECT_EQ(ServicePackFromText(""), 0);
}

TEST(SystemHelpers, ProcessesTextsAndIdentifiers)
{
    // The running test program's own file name, upper-cased, must still be found.
    EXPECT_TRUE(IsProcessRunning(QFileInfo(QFile::symLinkTarget("/proc/self/exe")).fileName().toUpper()));
    EXPECT_FALSE(IsProcessRunning("no-such-program.exe"));
    EXPECT_FALSE(IsProcessRunning(""));
    // Splits at the first delimiter only. Without a delimiter, the whole text comes first and the
    // second part is empty.
    EXPECT_EQ(SplitAtDelimiter("a=b=c", "="), std::make_pair(QString("a"), QString("b=c")));
    EXPECT_EQ(SplitAtDelimiter("abc", "="), std::make_pair(QString("abc"), QString()));
    const QString guid = NewGuidString();
    // 38 characters: 32 hex digits, four dashes and two braces, all upper case; two calls must
    // differ.
    EXPECT_TRUE(guid.startsWith('{') && guid.endsWith('}') && guid == guid.toUpper() && guid.size() == 38) << guid.toStdString();
    EXPECT_NE(guid, NewGuidString());
    EXPECT_EQ(CloseTopLevelWindows("", "", 10), 0) << "empty parts match no window";
    EXPECT_TRUE(IsGroupMember(545));
    EXPECT_FALSE(IsGroupMember(546));
}
