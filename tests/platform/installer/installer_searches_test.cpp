// The package's searches: folders, files, INI values, registry values and installed
// components found inside the machine root only.
#include "platform/installer/installer.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "package_fixture.h"
#include "package_rows.h"
#include "run_fixtures.h"
#include "tests/setup/fileutil/pe_image.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTime>

namespace tarn::installer {
namespace {

using testing::buildPackage;
using testing::edit;
using testing::native;
using testing::Statement;
using testing::writeAll;

class InstallerSearchesTest : public testing::TablesPackageRun {};

// The date and time of a file as the Signature table gives them (DOS packing, local time).
int dosDateTime(const QDateTime& when)
{
    // Packs the date into the high 16 bits (years since 1980, month, day) and the time into the
    // low 16 bits (hour, minute, seconds halved, so 2-second steps): 2020-06-15 12:00:00 gives
    // (40<<9|6<<5|15)<<16 | 12<<11 = 20687<<16 | 24576 = 1355767808.
    const QDate d = when.date();
    const QTime t = when.time();
    return int(quint32((d.year() - 1980) << 9 | d.month() << 5 | d.day()) << 16
               | quint32(t.hour() << 11 | t.minute() << 5 | t.second() / 2));
}

TEST_F(InstallerSearchesTest, SearchesFindFoldersFilesAndValuesInsideTheMachineRootOnly)
{
    // An installed product whose component the searches find by its id.
    QTemporaryDir first;
    // The installed product is built in its own temporary folder; its component is what the
    // CompLocator rows look up by id.
    const QString installed = buildPackage(QStringLiteral("upgrade1"), first.path());
    ASSERT_FALSE(installed.isEmpty());
    ASSERT_EQ(installer.installProduct(installed, {}), result::Success) << errors.join('\n').toStdString();
    // The component's folder is in Windows form, because the COMP_ searches report Windows paths
    // such as "...\Upgrade Demo\app.txt".
    const QString componentFolder = paths::toWindows(native("C:\\Program Files\\Upgrade Demo"));
    ASSERT_TRUE(QFileInfo(native("C:\\Program Files\\Upgrade Demo\\app.txt")).isFile());

    // What the searches look at: a program with its version, a file of a known size and
    // date, a library deep below, an INI file in the Windows folder, registry values, and
    // links that lead out of the machine root to files that would otherwise match.
    const QString other = native("C:\\Program Files\\Other");
    // The image's version is 2.5.0.0. That lies inside ExeSig's 2.0–3.0 range and meets the 2.5
    // minimums, but falls below NewerExeSig's 2.5.0.1.
    ASSERT_TRUE(writeAll(other + QStringLiteral("/other.exe"), setup::testing::BuildPeImage({2, 5, 0, 0})));
    // The 100 bytes lie inside SizedSig's 50–200 and above SmallSig's 99.
    ASSERT_TRUE(writeAll(other + QStringLiteral("/readme.txt"), QByteArray(100, 'r')));
    const QDateTime readmeDate(QDate(2020, 6, 15), QTime(12, 0, 0));
    {
        QFile readme(other + QStringLiteral("/readme.txt"));
        // Sets the modification time to readmeDate so that readmeAt, its packed form, bounds the
        // date criteria exactly.
        ASSERT_TRUE(readme.open(QIODevice::ReadWrite) && readme.setFileTime(readmeDate, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(writeAll(other + QStringLiteral("/deep/a/b/tool.dll"), setup::testing::BuildPeImage({1, 0, 0, 0})));
    QTemporaryDir outside;
    // These copies match the signatures by name and version but lie outside the machine root, so
    // REG_FILE_OUTSIDE, INI_LINK_OUT and DR_LINK_OUT must stay "none".
    ASSERT_TRUE(writeAll(outside.filePath(QStringLiteral("tool.dll")), setup::testing::BuildPeImage({1, 0, 0, 0})));
    ASSERT_TRUE(writeAll(outside.filePath(QStringLiteral("other.exe")), setup::testing::BuildPeImage({2, 5, 0, 0})));
    // The "deep/out" link sits below the tree DR_DEPTH walks, so a walk that followed it could
    // find the outside tool.dll.
    ASSERT_TRUE(QFile::link(outside.path(), other + QStringLiteral("/deep/out")));
    ASSERT_TRUE(QFile::link(outside.path(), native("C:\\linked")));
    // The Files value has three comma-separated fields, the second with spaces around the path.
    // The section is "[Setup]" and the key "Home", while the locators ask for "setup" and "HOME".
    ASSERT_TRUE(writeAll(native("C:\\Windows\\other.ini"),
                         "[Setup]\r\nHome=C:\\Program Files\\Other\r\nFiles=x, C:\\Program Files\\Other\\other.exe ,y\r\n"
                         "Mode=fast\r\nOutside=C:\\linked\r\n"));
    registry::Registry reg;
    const QString otherKey = QStringLiteral("Software\\Other");
    ASSERT_TRUE(reg.setValue(registry::Root::LocalMachine, otherKey, QStringLiteral("Version"),
                             registry::Value::fromString("2.5")));
    ASSERT_TRUE(reg.setValue(registry::Root::LocalMachine, otherKey, QStringLiteral("Home"),
                             registry::Value::fromString("C:\\Program Files\\Other\\")));
    ASSERT_TRUE(reg.setValue(registry::Root::LocalMachine, otherKey, QStringLiteral("Exe"),
                             registry::Value::fromString("C:\\Program Files\\Other\\other.exe")));
    ASSERT_TRUE(reg.setValue(registry::Root::LocalMachine, otherKey, QStringLiteral("Outside"),
                             registry::Value::fromString(outside.filePath(QStringLiteral("other.exe")))));

    // A default QVariant inserts NULL into a column.
    const QVariant null;
    const int readmeAt = dosDateTime(readmeDate);
    // `edit` runs these statements in order, so the locator tables are created before any of the
    // rows appended below insert into them. OTHERNAME is formatted into the DrLocator path.
    QList<Statement> rows = {
        {QStringLiteral("INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES (?, ?, ?)"),
         {"AppSearch", null, 50}},
        {testing::CreateDrLocator, {}},
        {testing::CreateIniLocator, {}},
        {QStringLiteral("CREATE TABLE `CompLocator` (`Signature_` CHAR(72) NOT NULL, `ComponentId` CHAR(38) NOT NULL, "
                        "`Type` SHORT PRIMARY KEY `Signature_`)"),
         {}},
        {QStringLiteral("INSERT INTO `Property` (`Property`, `Value`) VALUES (?, ?)"), {"OTHERNAME", "Other"}},
    };
    auto signature = [&](const char* sig, const char* name, QVariantList criteria) {
        // Pads the criteria to the seven columns after FileName with nulls: {"2.0", "3.0"} becomes
        // MinVersion 2.0, MaxVersion 3.0 and five NULLs.
        criteria.resize(7);
        rows.append({QStringLiteral("INSERT INTO `Signature` (`Signature`, `FileName`, `MinVersion`, `MaxVersion`, "
                                    "`MinSize`, `MaxSize`, `MinDate`, `MaxDate`, `Languages`) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     QVariantList{sig, name} + criteria});
    };
    // Every registry search reads the machine root (2) under Software\Other. In these cases type 0
    // yields a folder, 1 a file checked by its signature, and 2 the raw value.
    auto regLocator = [&](const char* sig, const char* name, QVariant type) {
        rows.append({QStringLiteral("INSERT INTO `RegLocator` (`Signature_`, `Root`, `Key`, `Name`, `Type`) "
                                    "VALUES (?, ?, ?, ?, ?)"),
                     {sig, 2, otherKey, name, type}});
    };
    auto iniLocator = [&](const char* sig, const char* key, QVariant field, QVariant type) {
        // The file name is given in short|long form, and the section in lower case.
        rows.append({QStringLiteral("INSERT INTO `IniLocator` (`Signature_`, `FileName`, `Section`, `Key`, `Field`, "
                                    "`Type`) VALUES (?, ?, ?, ?, ?, ?)"),
                     {sig, "OTHER~1.INI|other.ini", "setup", key, field, type}});
    };
    auto drLocator = [&](const char* sig, QVariant parent, QVariant path, QVariant depth) {
        rows.append({QStringLiteral("INSERT INTO `DrLocator` (`Signature_`, `Parent`, `Path`, `Depth`) "
                                    "VALUES (?, ?, ?, ?)"),
                     {sig, parent, path, depth}});
    };
    auto compLocator = [&](const char* sig, const char* id, QVariant type) {
        rows.append({QStringLiteral("INSERT INTO `CompLocator` (`Signature_`, `ComponentId`, `Type`) VALUES (?, ?, ?)"),
                     {sig, id, type}});
    };

    // Each case's property starts as "none" and shows up in a registry value, so a
    // search that misses leaves "none".
    const QString exe = QStringLiteral("C:\\Program Files\\Other\\other.exe");
    const QString readme = paths::toWindows(other + QStringLiteral("/readme.txt"));
    const QString tool = paths::toWindows(other + QStringLiteral("/deep/a/b/tool.dll"));
    const QString none = QStringLiteral("none");
    QList<QPair<const char*, QString>> expected;
    // Each search adds three rows: the AppSearch entry, a "none" default for the property, and a
    // Registry value "[property]" in MainComp. The registry then holds whatever the property ended
    // as.
    auto search = [&](const char* property, const char* sig, const QString& result) {
        rows.append({QStringLiteral("INSERT INTO `AppSearch` (`Property`, `Signature_`) VALUES (?, ?)"), {property, sig}});
        rows.append({QStringLiteral("INSERT INTO `Property` (`Property`, `Value`) VALUES (?, ?)"), {property, "none"}});
        rows.append({QStringLiteral("INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Value`, `Component_`) "
                                    "VALUES (?, ?, ?, ?, ?, ?)"),
                     {property, 2, "Software\\DemoMaker\\Searches", property,
                      QStringLiteral("[%1]").arg(QLatin1String(property)), "MainComp"}});
        expected.append({property, result});
    };

    // The registry: a raw value, a folder, a file checked by its signature.
    regLocator("RawSig", "Version", 2);
    search("REG_RAW", "RawSig", QStringLiteral("2.5"));
    regLocator("HomeSig", "Home", 0);
    // A folder found through the registry ends with a backslash.
    search("REG_FOLDER", "HomeSig", QStringLiteral("C:\\Program Files\\Other\\"));
    regLocator("ExeSig", "Exe", null); // no type: a file
    signature("ExeSig", "OTHER~1.EXE|other.exe", {"2.0", "3.0"});
    search("REG_FILE", "ExeSig", exe);
    regLocator("NewerExeSig", "Exe", 1);
    signature("NewerExeSig", "other.exe", {"2.5.0.1"});
    search("REG_FILE_TOO_OLD", "NewerExeSig", none);
    regLocator("OtherNameSig", "Exe", 1);
    signature("OtherNameSig", "another.exe", {});
    search("REG_FILE_OTHER_NAME", "OtherNameSig", none);
    regLocator("OutsideSig", "Outside", 1);
    signature("OutsideSig", "other.exe", {});
    search("REG_FILE_OUTSIDE", "OutsideSig", none);
    // A folder the registry names, in which the signature's file is looked for: size,
    // date and languages.
    regLocator("SizedSig", "Home", 0);
    // The upper-case README.TXT still matches readme.txt; the result is the file's path inside the
    // folder the registry names.
    signature("SizedSig", "README.TXT", {null, null, 50, 200, readmeAt, readmeAt + 1});
    search("SIZE_DATE", "SizedSig", readme);
    regLocator("SmallSig", "Home", 0);
    signature("SmallSig", "readme.txt", {null, null, null, 99});
    search("TOO_LARGE", "SmallSig", none);
    regLocator("OldSig", "Home", 0);
    // Subtracting 1<<16 lowers the date word by one day (15 to 14), so the file's date is later
    // than the maximum.
    signature("OldSig", "readme.txt", {null, null, null, null, null, readmeAt - (1 << 16)});
    search("TOO_NEW", "OldSig", none);
    regLocator("GermanSig", "Home", 0);
    // The image's languages don't meet this list, while the list at EnglishSig with one more entry
    // matches.
    signature("GermanSig", "other.exe", {null, null, null, null, null, null, "1031"});
    search("OTHER_LANGUAGE", "GermanSig", none);
    regLocator("EnglishSig", "Home", 0);
    signature("EnglishSig", "other.exe", {"2.5", null, null, null, null, null, "1031,1033"});
    search("LANGUAGE", "EnglishSig", exe);
    regLocator("UnversionedSig", "Home", 0);
    // readme.txt has no version, so any minimum version rejects it.
    signature("UnversionedSig", "readme.txt", {"1.0"});
    search("NO_VERSION", "UnversionedSig", none);

    // An INI file of the Windows folder: a folder, a field naming a file, a raw value.
    iniLocator("IniHomeSig", "HOME", null, 0);
    search("INI_FOLDER", "IniHomeSig", QStringLiteral("C:\\Program Files\\Other\\"));
    iniLocator("IniFileSig", "Files", 2, 1);
    signature("IniFileSig", "other.exe", {"2.5"});
    // Field 2 is the path between the commas, with its surrounding spaces dropped.
    search("INI_FIELD_FILE", "IniFileSig", exe);
    iniLocator("IniRawSig", "Mode", 0, 2);
    // Field 0 takes the whole value.
    search("INI_RAW", "IniRawSig", QStringLiteral("fast"));
    iniLocator("IniNoFieldSig", "Files", 4, 2);
    // Field 4 lies past the value's three fields.
    search("INI_NO_FIELD", "IniNoFieldSig", none);
    iniLocator("IniMissingSig", "Absent", null, 2);
    search("INI_MISSING", "IniMissingSig", none);
    iniLocator("IniLinkSig", "Outside", null, 0);
    signature("IniLinkSig", "other.exe", {});
    search("INI_LINK_OUT", "IniLinkSig", none);

    // The folder tree: a formatted path, below a parent and in depth, a relative path on
    // every drive; a link out of the root is neither a place nor a way.
    drLocator("OtherDirSig", null, "C:\\Program Files\\[OTHERNAME]", 0);
    // The path is formatted with the run's properties, [OTHERNAME] becoming Other.
    search("DR_FOLDER", "OtherDirSig", QStringLiteral("C:\\Program Files\\Other\\"));
    drLocator("DeepToolSig", "OtherDirSig", null, 3);
    signature("DeepToolSig", "tool.dll", {"1.0"});
    // Depth 3 reaches Other\deep\a\b, three levels down, where tool.dll is.
    search("DR_DEPTH", "DeepToolSig", tool);
    drLocator("ShallowToolSig", "OtherDirSig", "deep", 1);
    signature("ShallowToolSig", "tool.dll", {});
    // Starting at deep, depth 1 reaches deep\a but not deep\a\b.
    search("DR_TOO_SHALLOW", "ShallowToolSig", none);
    drLocator("BelowSig", "OtherDirSig", "a", 1);
    // "a" is not directly in Other, but one level down it is found as deep\a.
    search("DR_SUBFOLDER", "BelowSig", QStringLiteral("C:\\Program Files\\Other\\deep\\a\\"));
    drLocator("RelativeSig", null, "Program Files\\Other\\deep", 0);
    // Without a drive, the path is tried on every drive and found on C:.
    search("DR_ANY_DRIVE", "RelativeSig", QStringLiteral("C:\\Program Files\\Other\\deep\\"));
    drLocator("LinkedSig", null, "C:\\linked", 0);
    signature("LinkedSig", "other.exe", {});
    search("DR_LINK_OUT", "LinkedSig", none);
    drLocator("LoopSig", "LoopBackSig", null, 0);
    drLocator("LoopBackSig", "LoopSig", null, 0);
    // The two rows name each other as parent; the search finds nothing, and the installation still
    // succeeds.
    search("DR_LOOP", "LoopSig", none);

    // An installed component's key path.
    const char* installedId = "{a1b2c3d4-0000-4000-8000-000000000061}";
    // Type null yields the component's key file, app.txt.
    compLocator("CompFileSig", installedId, null); // no type: the key file
    search("COMP_FILE", "CompFileSig", componentFolder + QStringLiteral("\\app.txt"));
    compLocator("CompDirSig", installedId, 0);
    search("COMP_FOLDER", "CompDirSig", componentFolder + QStringLiteral("\\"));
    compLocator("CompOldSig", installedId, 1);
    // A 1<<20 (1048576) byte minimum rejects app.txt.
    signature("CompOldSig", "app.txt", {null, null, 1 << 20});
    search("COMP_TOO_SMALL", "CompOldSig", none);
    compLocator("CompNoneSig", "{00000000-1111-2222-3333-444444444444}", 0);
    search("COMP_NOT_INSTALLED", "CompNoneSig", none);
    // Looked for by component first: the registry row of the same signature is not read.
    compLocator("FirstSig", installedId, 0);
    regLocator("FirstSig", "Home", 0);
    // The registry's Home value would give "...\Other\" instead, so the component's folder here
    // shows which row was read.
    search("COMP_BEFORE_REG", "FirstSig", componentFolder + QStringLiteral("\\"));

    const QString package = buildPackage(QStringLiteral("tables"), work.path());
    ASSERT_FALSE(package.isEmpty());
    edit(package, rows);
    ASSERT_EQ(installer.installProduct(package, {}), result::Success) << errors.join('\n').toStdString();
    // A property that was never written to the registry reads as "<unset>", which differs from
    // both "none" and a found value.
    for (const auto& [property, result] : expected) {
        const auto value = reg.value(registry::Root::LocalMachine, QStringLiteral("Software\\DemoMaker\\Searches"),
                                     QString::fromLatin1(property));
        EXPECT_EQ((value ? value->text : QStringLiteral("<unset>")).toStdString(), result.toStdString()) << property;
    }
}

} // namespace
} // namespace tarn::installer
