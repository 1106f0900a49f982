// Where a shortcut's desktop entry is exported for the desktop's applications menu.
#include "platform/installer/desktop_export.h"
#include "platform/paths/paths.h"
#include "tests/platform/installer/package_fixture.h"

#include <QFile>

#include <sys/stat.h>

using namespace tarn::installer;
using tarn::installer::testing::MachineRootFixture;
using tarn::paths::SpecialFolder;

namespace {

// Points the desktop's data folders at two folders under the work folder: "user" becomes
// XDG_DATA_HOME and "system" the first of XDG_DATA_DIRS, so every exported path the tests expect
// lies inside the work folder.
class DesktopExport : public MachineRootFixture {
protected:
    void SetUp() override
    {
        MachineRootFixture::SetUp();
        // The old values are kept here so TearDown can put them back for the tests that follow.
        savedHome = qgetenv("XDG_DATA_HOME");
        savedDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_HOME", QFile::encodeName(work.filePath(QStringLiteral("user"))));
        // "system" comes first, with /usr/share after it; the all-users cases expect the first
        // data folder, so the entries land in the test's own system folder.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(work.filePath(QStringLiteral("system"))) + ":/usr/share");
    }
    void TearDown() override
    {
        // The variables are restored before the base TearDown, the reverse of the order in SetUp.
        qputenv("XDG_DATA_HOME", savedHome);
        qputenv("XDG_DATA_DIRS", savedDirs);
        MachineRootFixture::TearDown();
    }
    // Both paths end in a slash, so the expected path is this folder plus the exported file name.
    QString user() { return work.filePath(QStringLiteral("user/applications/")); }
    QString system() { return work.filePath(QStringLiteral("system/applications/")); }

    QByteArray savedHome;
    QByteArray savedDirs;
};

} // namespace

TEST_F(DesktopExport, MenuAndDesktopEntriesGoToTheApplicationsFolderOfTheirScope)
{
    struct Case {
        SpecialFolder folder;
        const char* entry;
        bool system; // else the user's folder; ignored when nothing is exported
        const char* exported;
    };
    // The exported name is the package name in lower case with spaces as hyphens, then the entry's
    // own base name the same way. For example, "TarnQ750 Suite" plus "Remove TarnQ750
    // Suite.desktop" gives "tarnq750-suite-remove-tarnq750-suite.desktop". Any subfolder of the
    // entry is dropped, and Common* folders map to system() while Programs and Desktop map to
    // user().
    const Case cases[] = {
        {SpecialFolder::CommonPrograms, "/TarnQ750 Suite/TarnQ750.desktop", true, "tarnq750-suite-tarnq750.desktop"},
        {SpecialFolder::CommonStartMenu, "/Remove TarnQ750 Suite.desktop", true, "tarnq750-suite-remove-tarnq750-suite.desktop"},
        {SpecialFolder::CommonDesktop, "/Quillon.desktop", true, "tarnq750-suite-quillon.desktop"},
        {SpecialFolder::Programs, "/TarnQ750 Suite/TarnQ750.desktop", false, "tarnq750-suite-tarnq750.desktop"},
        {SpecialFolder::Desktop, "/Quillon.desktop", false, "tarnq750-suite-quillon.desktop"},
        // A name cannot reach outside the folder.
        {SpecialFolder::Programs, "/..%2F..%2Fx/../../evil name.desktop", false, "tarnq750-suite-evil-name.desktop"},
        // Elsewhere in the machine root: not exported.
        {SpecialFolder::ProgramFiles, "/TarnQ750 Suite/TarnQ750.desktop", false, ""},
        {SpecialFolder::CommonAppData, "/TarnQ750.desktop", false, ""},
    };
    for (const Case& c : cases) {
        const QString entry = tarn::paths::specialFolder(c.folder) + QLatin1String(c.entry);
        SCOPED_TRACE(entry.toStdString());
        const QString exported = DesktopExportPath(entry, QStringLiteral("TarnQ750 Suite"));
        // An empty expected name marks a case that must not be exported at all.
        if (*c.exported == 0) {
            EXPECT_TRUE(exported.isEmpty()) << exported.toStdString();
        } else {
            // Comparing std::string values makes a failure print both paths.
            EXPECT_EQ(exported.toStdString(), ((c.system ? system() : user()) + QLatin1String(c.exported)).toStdString());
        }
    }
}

// An all-users entry falls back to the user's applications folder when the system data folder is
// read-only.
TEST_F(DesktopExport, AllUsersEntriesGoToTheUsersFolderWhereTheSystemsCannotBeWritten)
{
    // Root ignores permission bits, so the chmod below would not make the folder unwritable for
    // root.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write every folder";
    ASSERT_TRUE(QDir().mkpath(work.filePath(QStringLiteral("system"))));
    // 0555 leaves the folder readable and enterable but not writable.
    ASSERT_EQ(chmod(QFile::encodeName(work.filePath(QStringLiteral("system"))).constData(), 0555), 0);
    const QString entry = tarn::paths::specialFolder(SpecialFolder::CommonPrograms) + QStringLiteral("/S/TarnQ750.desktop");
    EXPECT_EQ(DesktopExportPath(entry, QStringLiteral("TarnQ750 Suite")), user() + QStringLiteral("tarnq750-suite-tarnq750.desktop"));
    // Write access is given back so the work folder can be removed after the test.
    chmod(QFile::encodeName(work.filePath(QStringLiteral("system"))).constData(), 0755);
}

// A dead run's journal may name these places outside the machine root: the exported
// entries, icons and file type packages, and the folders made for them; nothing else of
// the data folders.
TEST_F(DesktopExport, OnlyEntriesIconsFileTypesAndTheirFoldersCountAsExportPlaces)
{
    struct Case {
        const char* below; // below the work folder
        DesktopExportPlace place;
    };
    // File means a .desktop directly in applications, a PNG in hicolor/<size>/apps, or an XML in
    // mime/packages. Folder means the folder holding such files. AboveFolder means the folders
    // above them, up to the data folder. A deeper file, a file at the wrong level, the scalable
    // icons or a folder outside both data folders gives None.
    const Case cases[] = {
        {"user/applications/tarnq750-suite-tarnq750.desktop", DesktopExportPlace::File},
        {"system/icons/hicolor/48x48/apps/tarnq750-suite-tarnq750.png", DesktopExportPlace::File},
        {"user/applications", DesktopExportPlace::Folder},
        {"user/icons/hicolor/256x256/apps", DesktopExportPlace::Folder},
        {"user/icons/hicolor/16x16", DesktopExportPlace::AboveFolder},
        {"user/icons", DesktopExportPlace::AboveFolder},
        {"user", DesktopExportPlace::AboveFolder},
        {"user/applications/sub/x.desktop", DesktopExportPlace::None},
        {"user/icons/hicolor/scalable/apps/x.svg", DesktopExportPlace::None},
        {"user/icons/x.png", DesktopExportPlace::None},
        {"user/mime/packages/tarnq750-suite-tdoc.xml", DesktopExportPlace::File},
        {"system/mime/packages", DesktopExportPlace::Folder},
        {"user/mime", DesktopExportPlace::AboveFolder},
        {"user/mime/x.xml", DesktopExportPlace::None},
        {"user/mime/application/x-tdoc.xml", DesktopExportPlace::None},
        {"other/applications/x.desktop", DesktopExportPlace::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.below);
        EXPECT_EQ(DesktopExportPlaceOf(work.filePath(QLatin1String(c.below))), c.place);
    }
}
