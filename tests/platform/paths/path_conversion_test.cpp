/*
 * Checks the two path conversions: toNative turns a Windows path into a native path below the
 * machine root, and toWindows turns it back. Each test compares the results against a table of
 * inputs and expected outputs. MachineRootFixture points TARN_ROOT at a fresh temporary folder and
 * restores the environment and current folder afterwards, so tests that change either leave
 * nothing behind. Drive letters map to drive_<lowercase letter> folders under the root, except Z:,
 * which is the host's own '/'. Expected texts use '@' for the root and the empty text for a
 * refused path.
 */
#include "platform/paths/paths.h"
#include "tests/platform/paths/machine_root_fixture.h"

#include <QDir>

using namespace tarn::paths;

namespace {

// One table row: the text handed to the conversion and the text it must return.
struct Case {
    const char* input;
    const char* expected; // "@" stands for the machine root; "" means refused
};

// Replaces every '@' with the root, so "@/drive_c/X" under root /tmp/t/root becomes
// /tmp/t/root/drive_c/X. An empty expected text stays empty and equals the null QString a refusal
// returns, since QString compares empty and null as equal.
QString expand(const char* text, const QString& root)
{
    return QString::fromUtf8(text).replace(u'@', root);
}

class PathConversion : public MachineRootFixture {};

TEST_F(PathConversion, WindowsToNative)
{
    // Both separators are accepted, doubled ones collapse, '.' and '..' are resolved and a
    // trailing separator is kept. Refused inputs include a '..' that climbs above the drive folder
    // (even into another drive folder, as from D:), server and device forms, a drive that is not a
    // letter, and empty input.
    const Case cases[] = {
        {"C:\\X\\Y", "@/drive_c/X/Y"},
        {"c:\\x", "@/drive_c/x"},
        {"C:/X/Y", "@/drive_c/X/Y"},
        {"C:\\a\\\\b", "@/drive_c/a/b"},
        {"C:\\X\\", "@/drive_c/X/"},
        {"C:\\", "@/drive_c/"},
        {"D:\\data\\f.txt", "@/drive_d/data/f.txt"},
        {"q:\\Mixed Case", "@/drive_q/Mixed Case"},
        {"Z:\\a\\b", "/a/b"},
        {"z:\\", "/"},
        {"C:\\a\\.\\b", "@/drive_c/a/b"},
        {"C:\\a\\..\\b", "@/drive_c/b"},
        {"C:\\a\\b\\..\\..", "@/drive_c"},
        {"\\\\?\\C:\\x", "@/drive_c/x"},
        {"C:\\..", ""},
        {"C:\\a\\..\\..\\b", ""},
        {"Z:\\..\\etc", ""},
        {"D:\\..\\drive_c\\x", ""},
        {"\\\\server\\share\\x", ""},
        {"//server/share/x", ""},
        {"\\\\.\\COM1", ""},
        {"\\\\?\\UNC\\server\\share", ""},
        {"1:\\x", ""},
        {"?:\\x", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toNative(QString::fromUtf8(c.input)), expand(c.expected, root)) << c.input;
}

TEST_F(PathConversion, NulInsideAPathIsRefused)
{
    // A NUL inside the text makes either direction return the empty text.
    EXPECT_EQ(toNative(QStringLiteral("C:\\a") + QChar(u'\0') + QStringLiteral("b")), QString());
    EXPECT_EQ(toWindows(QStringLiteral("/a") + QChar(u'\0') + QStringLiteral("b")), QString());
}

TEST_F(PathConversion, RelativeInputStartsFromTheCurrentFolder)
{
    // Sets the current folder to C:\Work. Relative input then resolves from there: 'sub' takes the
    // case of the existing 'Sub', '..\..\f' leaves drive_c and is refused, and '\top' starts at
    // the root of the current drive. For drives that are not current (D:, Z:), a drive-relative
    // name starts at that drive's root.
    makeDir("drive_c/Work/Sub");
    ASSERT_TRUE(QDir::setCurrent(root + "/drive_c/Work"));
    const Case cases[] = {
        {"sub\\f.txt", "@/drive_c/Work/Sub/f.txt"},
        {".\\f", "@/drive_c/Work/f"},
        {"..\\f", "@/drive_c/f"},
        {"..\\..\\f", ""},
        {"\\top", "@/drive_c/top"},
        {"C:rel", "@/drive_c/Work/rel"},
        {"C:", "@/drive_c/Work"},
        {"D:rel", "@/drive_d/rel"},
        {"Z:rel", "/rel"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toNative(QString::fromUtf8(c.input)), expand(c.expected, root)) << c.input;
}

TEST_F(PathConversion, RelativeInputOutsideTheMachineRootIsOnDriveZ)
{
    makeDir("elsewhere/inner");
    ASSERT_TRUE(QDir::setCurrent(root + "/elsewhere/inner"));
    // This current folder lies under the root but outside every drive folder, so it is on Z: and
    // '..' may climb freely; '\etc' is the host's /etc.
    EXPECT_EQ(toNative("..\\x"), root + "/elsewhere/x");
    EXPECT_EQ(toNative("\\etc"), "/etc");
}

TEST_F(PathConversion, ExistingComponentsTakeTheirCaseFromDisk)
{
    // Gives the lookups an existing mixed-case chain, two folders that differ only in case, a
    // plain file and a name beyond ASCII.
    makeFile("drive_c/ProgramData/Tallis/TarnQ750/PIDList.dat");
    makeDir("drive_c/Both/abc");
    makeDir("drive_c/Both/ABC");
    makeFile("drive_c/Plain.txt");
    makeFile("drive_c/Both/Ünïcode.txt");
    const Case cases[] = {
        {"C:\\programdata\\TALLIS\\tarnq750\\pidlist.dat", "@/drive_c/ProgramData/Tallis/TarnQ750/PIDList.dat"},
        {"C:\\PROGRAMDATA\\NewDir\\File.TXT", "@/drive_c/ProgramData/NewDir/File.TXT"},
        {"C:\\programdata\\tallis\\", "@/drive_c/ProgramData/Tallis/"},
        // An exact match wins over an entry that differs in case only.
        {"C:\\both\\abc", "@/drive_c/Both/abc"},
        {"C:\\both\\ABC", "@/drive_c/Both/ABC"},
        // Otherwise the choice is the same on every run.
        {"C:\\both\\Abc", "@/drive_c/Both/ABC"},
        // Below a new component nothing can exist; below a file neither.
        {"C:\\new\\programdata", "@/drive_c/new/programdata"},
        {"C:\\plain.TXT\\x", "@/drive_c/Plain.txt/x"},
        {"C:\\PROGRAMDATA\\..\\programdata\\tallis", "@/drive_c/ProgramData/Tallis"},
        // Names beyond ASCII match in any case too.
        {"C:\\both\\üNÏCODE.TXT", "@/drive_c/Both/Ünïcode.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toNative(QString::fromUtf8(c.input)), expand(c.expected, root)) << c.input;
}

TEST_F(PathConversion, DriveZResolvesCaseOnTheWholeSystem)
{
    // toWindows gives the Z: form of this folder. Lowercasing that form and converting it back
    // must recover the on-disk case, so case matching works outside the drive folders as well.
    makeDir("Outside/Inner");
    const QString windows = toWindows(root + "/Outside/Inner");
    ASSERT_TRUE(windows.startsWith("Z:\\"));
    EXPECT_EQ(toNative(windows.toLower()), root + "/Outside/Inner");
}

TEST_F(PathConversion, NativeToWindows)
{
    // drive_c with or without a trailing slash gives C:\, '..' above '/' stays at Z:\, and a
    // backslash inside a native name has no Windows form.
    const Case cases[] = {
        {"@/drive_c/X/Y", "C:\\X\\Y"},
        {"@/drive_c", "C:\\"},
        {"@/drive_c/", "C:\\"},
        {"@/drive_d/a/", "D:\\a\\"},
        {"@/drive_c/a/./b/../c", "C:\\a\\c"},
        {"@//drive_c//x", "C:\\x"},
        {"/etc/hosts", "Z:\\etc\\hosts"},
        {"/", "Z:\\"},
        {"/..", "Z:\\"},
        {"/a/./b/../c/", "Z:\\a\\c\\"},
        {"/a\\b", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toWindows(expand(c.input, root)), expand(c.expected, root)) << c.input;
}

TEST_F(PathConversion, OnlyTheDriveFoldersOfTheMachineRootBecomeDrives)
{
    // Everything else under the root is an ordinary Linux path, reached through Z:.
    const QString rootOnZ = "Z:" + root.split('/', Qt::SkipEmptyParts).join('\\').prepend('\\');
    // rootOnZ is the root spelled as a Z: path, e.g. root /tmp/t/root gives Z:\tmp\t\root.
    // drive_z, drive_cc, drive_C and drive_ are plain entries under it, and the bare root converts
    // to rootOnZ alone.
    const Case cases[] = {
        {"@/drive_z/x", "\\drive_z\\x"},
        {"@/drive_cc/x", "\\drive_cc\\x"},
        {"@/drive_C/x", "\\drive_C\\x"},
        {"@/drive_/x", "\\drive_\\x"},
        {"@/registry.db", "\\registry.db"},
        {"@", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toWindows(expand(c.input, root)), rootOnZ + QString::fromUtf8(c.expected)) << c.input;
}

// The machine root's own path is no part of a Windows path: a backslash in it (a user
// folder named so) changes nothing, while a name below a drive holding one still has no
// Windows form.
TEST_F(PathConversion, AMachineRootWhosePathHoldsABackslashConvertsBothWays)
{
    // The fixture's TearDown restores TARN_ROOT, so this override lasts only for this test.
    const QString odd = QDir(temp.path()).filePath("odd\\root");
    qputenv("TARN_ROOT", odd.toLocal8Bit());
    EXPECT_EQ(toWindows(odd + "/drive_c/Program Files/x.txt"), "C:\\Program Files\\x.txt");
    EXPECT_EQ(toNative("C:\\Program Files\\x.txt"), odd + "/drive_c/Program Files/x.txt");
    // A backslash below drive_c has no Windows form. registry.db lies outside the drive folders,
    // so its Z: form would contain the root's own backslash, and it is refused as well.
    EXPECT_EQ(toWindows(odd + "/drive_c/a\\b"), "");
    EXPECT_EQ(toWindows(odd + "/registry.db"), "");
}

TEST_F(PathConversion, RelativeNativePathStartsFromTheCurrentFolder)
{
    makeDir("drive_c/Work");
    ASSERT_TRUE(QDir::setCurrent(root + "/drive_c/Work"));
    // Relative native input starts at drive_c/Work, so x/y gives C:\Work\x\y and ../z climbs to
    // C:\z.
    EXPECT_EQ(toWindows("x/y"), "C:\\Work\\x\\y");
    EXPECT_EQ(toWindows("../z"), "C:\\z");
}

TEST_F(PathConversion, PathsOnDiskSurviveARoundTrip)
{
    makeFile("drive_c/Program Files/Tallis/TarnQ750.exe");
    makeFile("drive_e/Data/Log.TXT");
    // The Windows texts spell existing names in their on-disk case. Case resolved from disk
    // therefore returns them unchanged, as do names not yet created and Z: paths.
    const char* windowsPaths[] = {
        "C:\\Program Files\\Tallis\\TarnQ750.exe",
        "C:\\Program Files\\Tallis\\",
        "E:\\Data\\Log.TXT",
        "C:\\Not Yet\\Created.ini",
        "Z:\\usr\\lib",
        "C:\\",
        "Z:\\",
    };
    for (const char* w : windowsPaths) {
        const QString windows = QString::fromUtf8(w);
        EXPECT_EQ(toWindows(toNative(windows)), windows) << w;
    }
}

} // namespace
