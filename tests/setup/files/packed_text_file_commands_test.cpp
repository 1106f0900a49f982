// INI and text-file commands in a packed script run by the setup program.
#include "platform/paths/paths.h"
#include "tests/setup/files/packed_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tarn::setup::testing;

TEST(PackedTextFileCommands, RunByTheSetupProgram)
{
    SetupFolder f;
    const QString ini = tarn::paths::toNative("C:\\cfg\\tarn.ini");
    QDir().mkpath(QFileInfo(ini).path());
    // The file writes Link and Port but the command asks for link and port, so the lookup ignores
    // case.
    WriteAll(ini, "[Link]\r\nPort=COM2\r\n");
    QDir().mkpath(tarn::paths::toNative("C:\\out"));
    // The second write, with TRUE, puts first ahead of second. Reading gives the first line with
    // END FALSE, while #READALL reads the whole file and sets ALLEND TRUE.
    const QString body = Command("Get INI File Settings", {"PORT", "C:\\cfg\\tarn.ini", "link", "port"}) + Keep("PORT")
        + Command("Write to Text File", {"C:\\out\\notes.txt", "second", "FALSE"})
        + Command("Write to Text File", {"C:\\out\\notes.txt", "first", "TRUE"})
        + Command("Read from Text File", {"C:\\out\\notes.txt", "LINE", "END"}) + Keep("LINE") + Keep("END")
        + Command("Read from Text File", {"#READALL\\C:\\out\\notes.txt", "ALL", "ALLEND"}) + Keep("ALLEND");
    const PackedOutcome out = RunPacked(f, body);
    EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
    EXPECT_EQ(out.kept.value("K_PORT"), "COM2");
    EXPECT_EQ(out.kept.value("K_LINE"), "first");
    EXPECT_EQ(out.kept.value("K_END"), "FALSE");
    EXPECT_EQ(out.kept.value("K_ALLEND"), "TRUE");
    // Each write ends its line with CR LF.
    EXPECT_EQ(ReadAll(tarn::paths::toNative("C:\\out\\notes.txt")), "first\r\nsecond\r\n");
}
