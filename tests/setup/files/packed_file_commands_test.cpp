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
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(out.kept.value(it.key()), it.value()) << it.key().toStdString();
}

TEST(PackedPendingDeletes, TheNextStartOfTheSetupProgramCarriesThemOut)
{
    SetupFolder f;
    put("C:\\old\\stale.dll");
    tarn::setup::DeleteFileAtReboot("C:\\old\\stale.dll");
    const PackedOutcome out = RunPacked(f, Command("Does File/Folder Exist", {"STALE", "C:\\old\\stale.dll", "TRUE"}) + Keep("STALE"));
    EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
    EXPECT_EQ(out.kept.value("K_STALE"), "FALSE");
    EXPECT_FALSE(QFile::exists(tarn::paths::toNative("C:\\old\\stale.dll")));
}
