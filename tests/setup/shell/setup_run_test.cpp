// The setup program end to end: real setups made by the packer, run as processes.
#include "tests/setup/shell/setup_fixture.h"
#include "tests/support/script_text.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace tarn::setup::testing;

namespace {

const QString kHeader = QStringLiteral("product-code: {6A1F0C2E-1111-4222-8333-944455556666}\n"
                                       "revision-code: {0B0B0B0B-1111-4222-8333-944455556666}\n"
                                       "title: Tarn Suite\n");


const QStringList kStartupTags{
    "<Kestrel>",           "  <SetupSplash>",   "    <StubSize>",       "    </StubSize>",      "    <StubData>",
    "    </StubData>",     "    <GlobalLists>", "    </GlobalLists>",   "    <SupportDir>",     "    </SupportDir>",
    "    <ExtractArchive>", "    </ExtractArchive>", "    <ExtractResource>", "    </ExtractResource>", "    <ResourcePath>",
    "    </ResourcePath>", "    <Dialogs>",     "    </Dialogs>",       "  </SetupSplash>",    "  <RunScript>",
};
const QStringList kScriptTags{"    <Variables>", "    </Variables>", "    <CompileScript>", "    </CompileScript>",
                              "    <BootStrap>", "    </BootStrap>", "    <qopf>"};
const QStringList kEndTags{"    </qopf>", "    <ExitScript>", "    </ExitScript>", "  </RunScript>", "  <Free>", "  </Free>",
                           "  <CachedSupportDir>", "  </CachedSupportDir>", "</Kestrel>"};

} // namespace

TEST(SetupRun, ABareProgramWithoutAScriptEnds13)
{
    SetupFolder f;
    QDir().mkpath(f.setupDir());
    QFile::copy(QStringLiteral(VAQSTUB_FILE), f.program());
    QFile::copy(QStringLiteral(VAQ_LIBRARY_FILE), f.setupDir() + "/libvaq.so");
    const QString log = f.path("trace.log");
    EXPECT_EQ(f.run({"/s", "/l=" + log}), 13) << f.output().toStdString();
    EXPECT_EQ(ReadCrLfLines(log), (QStringList{"<Kestrel>", "  <SetupSplash>", "    <StubSize>"}));
}

TEST(SetupRun, StartupFailuresEndWithTheirCodesAndLeaveTheirTagsOpen)
{
    struct Case {
        const char* name;
        Built built;
        int code;
        QString lastTag;
    };
    Built noResources;
    noResources.resources = false;
    Built broken;
    broken.brokenResources = true;
    Built noDatabase;
    noDatabase.database = false;
    const Case cases[] = {
        {"resource archive missing", noResources, 14, "    <ExtractArchive>"},
        {"resource archive broken", broken, 15, "    <ExtractArchive>"},
        {"installer database missing", noDatabase, 16, "    <ExtractResource>"},
    };
    for (const Case& c : cases) {
        SetupFolder f;
        f.build(kHeader + SetVar("A", "1"), c.built);
        const QString log = f.path("trace.log");
        EXPECT_EQ(f.run({"-S", "/l=" + log}), c.code) << c.name << f.output().toStdString();
        const QStringList lines = ReadCrLfLines(log);
        ASSERT_FALSE(lines.isEmpty()) << c.name;
        EXPECT_EQ(lines.last(), c.lastTag) << c.name;
        EXPECT_FALSE(lines.contains("</Kestrel>")) << c.name;
        EXPECT_EQ(f.supportFolders().size(), 1) << c.name << ": the support folder stays as it was";
    }
}

TEST(SetupRun, ASilentRunWritesEveryTagInOrderAndCleansUp)
{
    SetupFolder f;
    f.build(kHeader + SetVar("A", "1") + SetVar("B", "$A$2"));
    const QString log = f.path("Logs/Trace.LOG");
    QDir().mkpath(f.path("Logs"));
    WriteAll(log, "an old log\r\n");
    EXPECT_EQ(f.run({"/qn", "/l=" + log}), 0) << f.output().toStdString();
    EXPECT_EQ(ReadCrLfLines(log), kStartupTags + kScriptTags + kEndTags) << "the log's name keeps its case";
    EXPECT_TRUE(f.supportFolders().isEmpty());
    const QFileInfo temp(f.temporaryFolder());
    EXPECT_EQ(temp.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), 0);
}

TEST(SetupRun, AScriptThatMovesLoggedMovesTheLog)
{
    SetupFolder f;
    const QString second = f.path("second.log");
    WriteAll(second, "existing\r\n");
    f.build(kHeader + SetVar("LOGGED", second) + SetVar("A", "1"));
    const QString first = f.path("first.log");
    EXPECT_EQ(f.run({"/s", "/l=" + first}), 0) << f.output().toStdString();
    EXPECT_EQ(ReadCrLfLines(first), kStartupTags + kScriptTags);
    EXPECT_EQ(ReadCrLfLines(second), QStringList{"existing"} + kEndTags);
}

TEST(SetupRun, AScriptThatFailsItsCheckRunsNothingAndEndsWith314)
{
    SetupFolder f;
    const QString marker = f.path("ran.log");
    WriteAll(marker, "");
    // An If without its End; the first command would move the log if anything ran.
    f.build(kHeader + SetVar("LOGGED", marker) + Cmd("If", {"A", "0", "1", "FALSE"}));
    const QString log = f.path("trace.log");
    EXPECT_EQ(f.run({"/s", "/l=" + log}), 255) << "314 does not fit an exit status; it never reads as success";
    const QStringList lines = ReadCrLfLines(log);
    const QStringList checkTags{"    <Variables>", "    </Variables>", "    <CompileScript>", "<ExitCode>314</ExitCode>"};
    EXPECT_EQ(lines, kStartupTags + checkTags);
    EXPECT_EQ(ReadAll(marker), QByteArray());
}

TEST(SetupRun, TerminateWithExitCodeEndsTheProcessWithIt)
{
    SetupFolder f;
    f.build(kHeader + Cmd("Terminate with Exit Code", {"7"}) + SetVar("NEVER", "1"));
    const QString log = f.path("trace.log");
    EXPECT_EQ(f.run({"/s", "/l=" + log}), 7) << f.output().toStdString();
    EXPECT_EQ(ReadCrLfLines(log).last(), "</Kestrel>");
    EXPECT_TRUE(f.supportFolders().isEmpty());

    SetupFolder big;
    big.build(kHeader + Cmd("Terminate with Exit Code", {"512"}));
    EXPECT_EQ(big.run({"/s", "/l=" + big.path("t.log")}), 255) << "512 would read as 0";
    EXPECT_EQ(ReadCrLfLines(big.path("t.log")).last(), "<ExitCode>512</ExitCode>");
}

TEST(SetupRun, APersistedVariableReachesTheNextRun)
{
    SetupFolder f;
    // The first run keeps COUNT and a value over two lines; the second finds both and
    // ends with COUNT.
    f.build(kHeader + Cmd("If", {"COUNT", "5", "", "TRUE"}) + SetVar("COUNT$QOPF$QOPF$TRUE", "41")
            + SetVar("NOTE$QOPF$QOPF$TRUE", "one$NEWLINE$two") + Cmd("Terminate with Exit Code", {"1"})
            + Cmd("End") + SetVar("JOINED", "$NOTE$") + Cmd("If", {"JOINED", "0", "one$NEWLINE$two", "FALSE"})
            + Cmd("Terminate with Exit Code", {"$COUNT$"}) + Cmd("End")
            + Cmd("Terminate with Exit Code", {"99"}));
    EXPECT_EQ(f.run({"/s"}), 1) << f.output().toStdString();
    EXPECT_EQ(f.run({"/s"}), 41) << f.output().toStdString();
}

TEST(SetupRun, PresetsReachTheScript)
{
    SetupFolder f;
    // In a silent run a preset outlasts the script's own assignment.
    f.build(kHeader + SetVar("CODE", "3") + Cmd("Terminate with Exit Code", {"$CODE$"}));
    EXPECT_EQ(f.run({"/s", "code=23"}), 23) << f.output().toStdString();
    EXPECT_EQ(f.run({"/s", "-code=23"}), 3) << "a preset with a leading dash presets nothing";
}
