/*
 * Checks the special folders, the machine root and the drive folders. For each special folder it
 * checks the Windows path, the native path below the machine root and that the native folder
 * exists once asked for. It also checks how shell id numbers map to folders and how the machine
 * root is chosen from TARN_ROOT, XDG_DATA_HOME and HOME. The fixture points TARN_ROOT at a fresh
 * temporary folder before each test and restores the environment afterwards, so tests that set
 * these variables leave nothing behind.
 */
#include "platform/paths/paths.h"
#include "tests/platform/paths/machine_root_fixture.h"
#include "tests/support/local_user.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <pwd.h>
#include <unistd.h>

using namespace tarn::paths;

namespace {

class SpecialFolders : public MachineRootFixture {};

// The first test walks only this list, so a SpecialFolder value missing here is not checked for
// uniqueness or creation.
const SpecialFolder kAll[] = {
    SpecialFolder::CommonAppData, SpecialFolder::AppData,         SpecialFolder::LocalAppData,
    SpecialFolder::ProgramFiles,  SpecialFolder::CommonFiles,     SpecialFolder::Windows,
    SpecialFolder::System,        SpecialFolder::Temp,            SpecialFolder::Desktop,
    SpecialFolder::CommonDesktop, SpecialFolder::StartMenu,       SpecialFolder::CommonStartMenu,
    SpecialFolder::Programs,      SpecialFolder::CommonPrograms,  SpecialFolder::Startup,
    SpecialFolder::CommonStartup, SpecialFolder::Personal,        SpecialFolder::CommonDocuments,
    SpecialFolder::Fonts,         SpecialFolder::Favorites,       SpecialFolder::CommonFavorites,
    SpecialFolder::Music,         SpecialFolder::CommonMusic,     SpecialFolder::Pictures,
    SpecialFolder::CommonPictures, SpecialFolder::Videos,         SpecialFolder::CommonVideos,
    SpecialFolder::NetHood,       SpecialFolder::PrintHood,       SpecialFolder::InternetCache,
    SpecialFolder::Cookies,       SpecialFolder::AdminTools,      SpecialFolder::CommonAdminTools,
    SpecialFolder::Recent,        SpecialFolder::SendTo,          SpecialFolder::Templates,
    SpecialFolder::CdBurnArea,    SpecialFolder::Profile,         SpecialFolder::Profiles,
};

TEST_F(SpecialFolders, EachIsItsOwnCreatedFolderOnDriveC)
{
    // Holds lowercased Windows paths, so two folders that differ only in case count as one, as the
    // conversions match names in any case.
    QSet<QString> seen;
    for (const SpecialFolder f : kAll) {
        const QString windows = specialFolderWindows(f);
        SCOPED_TRACE(windows.toStdString());
        EXPECT_TRUE(windows.startsWith("C:\\"));
        EXPECT_FALSE(windows.endsWith('\\'));
        EXPECT_FALSE(seen.contains(windows.toLower()));
        seen.insert(windows.toLower());

        // The native folder must lie under drive_c, exist after the call, and convert back to
        // exactly the Windows text, case included.
        const QString native = specialFolder(f);
        EXPECT_TRUE(native.startsWith(root + "/drive_c/"));
        EXPECT_TRUE(QFileInfo(native).isDir());
        EXPECT_EQ(toWindows(native), windows);
    }
}

TEST_F(SpecialFolders, KnownPlaces)
{
    // Fixed Windows names for three folders, plus the native form of one under the fixture's root.
    EXPECT_EQ(specialFolderWindows(SpecialFolder::CommonAppData), "C:\\ProgramData");
    EXPECT_EQ(specialFolderWindows(SpecialFolder::ProgramFiles), "C:\\Program Files");
    EXPECT_EQ(specialFolderWindows(SpecialFolder::Windows), "C:\\Windows");
    EXPECT_EQ(specialFolder(SpecialFolder::CommonAppData), root + "/drive_c/ProgramData");
}

// The account's own folders are named for the account the process acts as at the time,
// also when it acts as another and back again.
TEST_F(SpecialFolders, TheAccountsFoldersFollowTheAccountActingNow)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to act as a second local account";
    const tarn::testing::LocalUser other(QStringLiteral("s"));
    if (!other.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    // The test runs only with effective uid 0, so uid 0's account is the one acting before and
    // after the block.
    const passwd* self = ::getpwuid(0);
    ASSERT_NE(self, nullptr);
    // The account name goes into C:\Users\<name>\Desktop as it stands.
    const auto desktopOf = [](const QString& account) {
        return QStringLiteral("C:\\Users\\%1\\Desktop").arg(account);
    };
    const QString ownDesktop = desktopOf(QString::fromLocal8Bit(self->pw_name));
    EXPECT_EQ(specialFolderWindows(SpecialFolder::Desktop), ownDesktop);
    {
        // The acting account changes within this block only; after the block, Desktop must again
        // be root's.
        const tarn::testing::ActingAs acting(other);
        ASSERT_TRUE(acting.ok());
        EXPECT_EQ(specialFolderWindows(SpecialFolder::Desktop), desktopOf(other.name()));
    }
    EXPECT_EQ(specialFolderWindows(SpecialFolder::Desktop), ownDesktop);
}

TEST_F(SpecialFolders, NestedFoldersLieBelowTheirParents)
{
    // Each pair is child then parent. Requiring the parent plus a backslash keeps a sibling such
    // as C:\Windows2 from passing as a child of C:\Windows.
    const std::pair<SpecialFolder, SpecialFolder> nesting[] = {
        {SpecialFolder::CommonFiles, SpecialFolder::ProgramFiles},
        {SpecialFolder::System, SpecialFolder::Windows},
        {SpecialFolder::Fonts, SpecialFolder::Windows},
        {SpecialFolder::Programs, SpecialFolder::StartMenu},
        {SpecialFolder::Startup, SpecialFolder::Programs},
        {SpecialFolder::CommonPrograms, SpecialFolder::CommonStartMenu},
        {SpecialFolder::CommonStartup, SpecialFolder::CommonPrograms},
        {SpecialFolder::AdminTools, SpecialFolder::Programs},
        {SpecialFolder::CommonAdminTools, SpecialFolder::CommonPrograms},
        {SpecialFolder::AppData, SpecialFolder::Profile},
        {SpecialFolder::LocalAppData, SpecialFolder::Profile},
        {SpecialFolder::Temp, SpecialFolder::LocalAppData},
        {SpecialFolder::Desktop, SpecialFolder::Profile},
        {SpecialFolder::Personal, SpecialFolder::Profile},
        {SpecialFolder::Profile, SpecialFolder::Profiles},
        {SpecialFolder::CommonDesktop, SpecialFolder::Profiles},
    };
    for (const auto& [child, parent] : nesting) {
        const QString c = specialFolderWindows(child);
        const QString p = specialFolderWindows(parent);
        EXPECT_TRUE(c.startsWith(p + '\\')) << c.toStdString() << " under " << p.toStdString();
    }
}

TEST_F(SpecialFolders, AnExistingFolderInAnotherCaseIsReused)
{
    // With drive_c/programdata made first, CommonAppData resolves to that folder, and no second
    // folder in the ProgramData spelling may appear.
    makeDir("drive_c/programdata");
    EXPECT_EQ(specialFolder(SpecialFolder::CommonAppData), root + "/drive_c/programdata");
    EXPECT_FALSE(QFileInfo(root + "/drive_c/ProgramData").exists());
}

TEST_F(SpecialFolders, ShellFolderNumbers)
{
    // Ids paired with a folder must give it. The ids paired with nullopt, including a negative and
    // a large one, must give no folder.
    const std::pair<int, std::optional<SpecialFolder>> cases[] = {
        {0, SpecialFolder::Desktop},        {2, SpecialFolder::Programs},
        {5, SpecialFolder::Personal},       {7, SpecialFolder::Startup},
        {11, SpecialFolder::StartMenu},     {20, SpecialFolder::Fonts},
        {22, SpecialFolder::CommonStartMenu}, {23, SpecialFolder::CommonPrograms},
        {25, SpecialFolder::CommonDesktop}, {26, SpecialFolder::AppData},
        {28, SpecialFolder::LocalAppData},  {35, SpecialFolder::CommonAppData},
        {36, SpecialFolder::Windows},       {37, SpecialFolder::System},
        {38, SpecialFolder::ProgramFiles},  {43, SpecialFolder::CommonFiles},
        {46, SpecialFolder::CommonDocuments}, {62, SpecialFolder::Profiles},
        {1, std::nullopt},                  {-1, std::nullopt},
        {3, std::nullopt},                  {1000, std::nullopt},
    };
    for (const auto& [id, folder] : cases)
        EXPECT_EQ(specialFolderFromShellId(id), folder) << id;
}

class MachineRoot : public MachineRootFixture {};

TEST_F(MachineRoot, ComesFromTheEnvironmentAndIsCreated)
{
    const QString base = temp.path();
    struct Env {
        const char* tarnRoot;
        const char* xdgDataHome;
        const char* home;
        const char* expected; // "@" stands for the temporary folder
    };
    const Env cases[] = {
        {"@/r1", "@/xdg", "@/home", "@/r1"},
        {"@/r2/./sub/../", nullptr, nullptr, "@/r2"},
        {nullptr, "@/xdg", "@/home", "@/xdg/tarnq750-suite"},
        {"", "@/xdg", "@/home", "@/xdg/tarnq750-suite"},
        {nullptr, nullptr, "@/home", "@/home/.local/share/tarnq750-suite"},
        {nullptr, "relative/xdg", "@/home", "@/home/.local/share/tarnq750-suite"},
    };
    // A null row value unsets the variable. This differs from the row whose TARN_ROOT is "", which
    // must be passed over just like an unset one.
    auto set = [&](const char* name, const char* value) {
        if (value)
            qputenv(name, QString::fromUtf8(value).replace('@', base).toLocal8Bit());
        else
            qunsetenv(name);
    };
    // TARN_ROOT, when set and not empty, wins and is normalized ('@/r2/./sub/../' gives '@/r2').
    // Otherwise an absolute XDG_DATA_HOME gives a fixed subfolder of it; a relative XDG_DATA_HOME
    // is ignored like an unset one, and HOME/.local/share is used instead.
    for (const Env& e : cases) {
        set("TARN_ROOT", e.tarnRoot);
        set("XDG_DATA_HOME", e.xdgDataHome);
        set("HOME", e.home);
        const QString expected = QString::fromUtf8(e.expected).replace('@', base);
        EXPECT_EQ(machineRoot(), expected) << e.expected;
        // The test makes none of these folders, so machineRoot must create the one it returns.
        EXPECT_TRUE(QFileInfo(expected).isDir()) << e.expected;
    }
}

TEST_F(MachineRoot, DriveFolders)
{
    // Either letter case maps to drive_ plus the lowercase letter below the root, and Z is the
    // host's '/'. A digit and the non-ASCII letter U+00C4 both give the empty text.
    EXPECT_EQ(driveRoot('C'), root + "/drive_c");
    EXPECT_EQ(driveRoot('d'), root + "/drive_d");
    EXPECT_EQ(driveRoot('Z'), "/");
    EXPECT_EQ(driveRoot('1'), QString());
    EXPECT_EQ(driveRoot(QChar(0x00C4)), QString());
}

} // namespace
