// The file and folder commands in a packed script run by the setup program.
#include "platform/paths/paths.h"
#include "setup/fileutil/pending_deletes.h"
#include "tests/setup/fileutil/pe_image.h"
#include "tests/setup/files/packed_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tarn::setup::testing;

namespace {

// Writes the contents at the native form of a Windows path. It makes the parent folders first and
// truncates any earlier file; a failed ASSERT only returns from this helper.
void put(const QString& windowsPath, const QByteArray& contents = "x")
{
    const QString native = tarn::paths::toNative(windowsPath);
    QDir().mkpath(QFileInfo(native).path());
    QFile f(native);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << native.toStdString();
    f.write(contents);
}

} // namespace

TEST(PackedFileCommands, RunByTheSetupProgram)
{
    SetupFolder f;
    put("C:\\fx\\A\\f");
    put("C:\\fx\\A\\B\\g");
    put("C:\\fx\\v.exe", BuildPeImage({2, 0, 1, 9}));
    put("C:\\gone\\x\\y.txt");
    // One script and one run. Find All Files lists g in subfolder B, the folder B itself and f,
    // joined by |. Extract Path code 1 on g.txt.bak.txt drops only the last extension. The
    // recursive delete under C:\gone also takes the folder x.
    const QString body = Command("Find All Files", {"C:\\fx\\A\\*.*", "TRUE", "TRUE", "LIST"}) + Keep("LIST")
        + Command("Get File Version", {"C:\\fx\\v.exe", "VER"}) + Keep("VER")
        + Command("Check File Version", {"NEWER", "C:\\fx\\v.exe", "FALSE", "", "2.0.1"}) + Keep("NEWER")
        + Command("Does File/Folder Exist", {"HAS", "C:\\fx\\A\\B", "FALSE"}) + Keep("HAS")
        + Command("Set Variable", {"P", "C:\\fx\\A\\B\\g.txt.bak.txt"}) + Command("Extract Path", {"P", "1"}) + Keep("P")
        + Command("Get Folder Location", {"COMMON", "20", "TRUE"}) + Keep("COMMON")
        + Command("Delete Files Recursive", {"C:\\gone\\*.*"}) + Command("Does File/Folder Exist", {"GONE", "C:\\gone\\x", "FALSE"})
        + Keep("GONE");
    const PackedOutcome out = RunPacked(f, body);
    EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
    const QMap<QString, QString> expected{
        {"K_LIST", "C:\\fx\\A\\B\\g|C:\\fx\\A\\B|C:\\fx\\A\\f"},
        {"K_VER", "2.0.1.9"},
        {"K_NEWER", "TRUE"},
        {"K_HAS", "TRUE"},
        {"K_P", "g.txt.bak"},
        {"K_COMMON", "C:\\Program Files\\Common Files\\"},
        {"K_GONE", "FALSE"},
    };
    // value() gives an empty string for a key that was never kept, so a missing key fails here
    // too.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(out.kept.value(it.key()), it.value()) << it.key().toStdString();
}

TEST(PackedPendingDeletes, TheNextStartOfTheSetupProgramCarriesThemOut)
{
    SetupFolder f;
    put("C:\\old\\stale.dll");
    // The delete is registered before the run, and the setup program carries it out as it starts.
    // So the script's first command already finds the file gone.
    tarn::setup::DeleteFileAtReboot("C:\\old\\stale.dll");
    const PackedOutcome out = RunPacked(f, Command("Does File/Folder Exist", {"STALE", "C:\\old\\stale.dll", "TRUE"}) + Keep("STALE"));
    EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
    EXPECT_EQ(out.kept.value("K_STALE"), "FALSE");
    EXPECT_FALSE(QFile::exists(tarn::paths::toNative("C:\\old\\stale.dll")));
}

TEST(PackedFileCommands, TheEdgeCasesOfPathsAndVersionsAsATable)
{
    SetupFolder f;
    put("C:\\fx\\v.exe", BuildPeImage({1, 2, 3, 5}));
    put("C:\\fx\\same.exe", BuildPeImage({1, 2, 3, 5}));
    struct Case {
        QString name;
        QString commands; // leaves its answer in the variable of the case's name
        QString expected;
    };
    // The doubled backslash after Data checks that codes 3 to 7 return it as a single one.
    const QString path = "C:\\Data\\\\Tarn Suite\\setup.tar.gz";
    QList<Case> cases;
    // Indexed by code: 0 is the name, 1 the name without its last extension, and 2 that extension
    // without its dot. 3 is the folder with a trailing backslash, 4 its parent, 5 the drive root,
    // and 6 and 7 the whole path.
    const QStringList parts{"setup.tar.gz", "setup.tar", "gz", "C:\\Data\\Tarn Suite\\", "C:\\Data\\", "C:\\",
                            "C:\\Data\\Tarn Suite\\setup.tar.gz", "C:\\Data\\Tarn Suite\\setup.tar.gz"};
    for (int code = 0; code <= 7; ++code) {
        const QString name = QStringLiteral("PART%1").arg(code);
        cases.append({name, Command("Set Variable", {name, path}) + Command("Extract Path", {name, QString::number(code)}),
                      parts.at(code)});
    }
    const auto check = [](const QString& name, const QStringList& rest) {
        return Command("Check File Version", QStringList{name, "C:\\fx\\v.exe"} + rest);
    };
    cases.append({"EQUAL", check("EQUAL", {"FALSE", "", "1.2.3.5"}), "FALSE"});
    cases.append({"NEWER", check("NEWER", {"FALSE", "", "1.2.3.4"}), "TRUE"});
    // The shorter version 1.2 still counts as older than 1.2.3.5.
    cases.append({"SHORT", check("SHORT", {"FALSE", "", "1.2"}), "TRUE"});
    // With TRUE the comparison is made against same.exe, which has the same version, so the file
    // is not newer.
    cases.append({"SAMEFILE", check("SAMEFILE", {"TRUE", "C:\\fx\\same.exe", ""}), "FALSE"});
    cases.append({"COMMON", Command("Get Folder Location", {"COMMON", "20", "TRUE"}), "C:\\Program Files\\Common Files\\"});
    cases.append({"FILES", Command("Get Folder Location", {"FILES", "20", "FALSE"}), "C:\\Program Files\\"});
    cases.append({"NOFOLDER", Command("Find All Files", {"C:\\nowhere\\*.*", "TRUE", "TRUE", "NOFOLDER"}), ""});

    QString body;
    for (const Case& c : cases)
        body += c.commands + Keep(c.name);
    const PackedOutcome out = RunPacked(f, body);
    EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
    // The default <not kept> tells a variable that was never kept apart from one kept empty, which
    // NOFOLDER expects.
    for (const Case& c : cases)
        EXPECT_EQ(out.kept.value("K_" + c.name, "<not kept>"), c.expected) << c.name.toStdString();
}

TEST(PackedFileCommands, AnExtractPathCodeThatIsNoNumberEndsTheScript)
{
    SetupFolder f;
    // Because "two" is not a number, the script ends at Extract Path: BEFORE is kept, and the Set
    // Variable for AFTER never runs.
    const PackedOutcome out = RunPacked(f, Command("Set Variable", {"BEFORE", "ran"}) + Keep("BEFORE")
                                               + Command("Set Variable", {"P", "C:\\x"}) + Command("Extract Path", {"P", "two"})
                                               + Command("Set Variable", {"AFTER", "ran"}) + Keep("AFTER"));
    EXPECT_EQ(out.kept.value("K_BEFORE"), "ran");
    EXPECT_FALSE(out.kept.contains("K_AFTER"));
}
