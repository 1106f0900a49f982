// The setup program end to end: real setups made by the packer, run as processes.
#include "setup/shell/instance_data.h"
#include "tests/setup/shell/setup_fixture.h"
#include "tests/support/local_user.h"
#include "tests/support/script_text.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace tarn::setup::testing;

namespace {

// Every description these tests pack starts with these three header lines.
const QString kHeader = QStringLiteral("product-code: {6A1F0C2E-1111-4222-8333-944455556666}\n"
                                       "revision-code: {0B0B0B0B-1111-4222-8333-944455556666}\n"
                                       "title: Tarn Suite\n");


// The trace log lines that every run which gets past startup writes before the script; the leading
// spaces are part of each expected line.
const QStringList kStartupTags{
    "<Kestrel>",           "  <SetupSplash>",   "    <StubSize>",       "    </StubSize>",      "    <StubData>",
    "    </StubData>",     "    <GlobalLists>", "    </GlobalLists>",   "    <SupportDir>",     "    </SupportDir>",
    "    <ExtractArchive>", "    </ExtractArchive>", "    <ExtractResource>", "    </ExtractResource>", "    <ResourcePath>",
    "    </ResourcePath>", "    <Dialogs>",     "    </Dialogs>",       "  </SetupSplash>",    "  <RunScript>",
};
// Ends with <qopf> still open, which is where a run whose script moves the log leaves the first
// log.
const QStringList kScriptTags{"    <Variables>", "    </Variables>", "    <CompileScript>", "    </CompileScript>",
                              "    <BootStrap>", "    </BootStrap>", "    <qopf>"};
const QStringList kEndTags{"    </qopf>", "    <ExitScript>", "    </ExitScript>", "  </RunScript>", "  <Free>", "  </Free>",
                           "  <CachedSupportDir>", "  </CachedSupportDir>", "</Kestrel>"};

} // namespace

// Only the stub and the library, with no packed description. The run stops right after <StubSize>,
// writes its error line, and ends with 13.
TEST(SetupRun, ABareProgramWithoutAScriptEnds13)
{
    SetupFolder f;
    QDir().mkpath(f.setupDir());
    QFile::copy(QStringLiteral(VAQSTUB_FILE), f.program());
    QFile::copy(QStringLiteral(VAQ_LIBRARY_FILE), f.setupDir() + "/libvaq.so");
    const QString log = f.path("trace.log");
    EXPECT_EQ(f.run({"/s", "/l=" + log}), 13) << f.output().toStdString();
    EXPECT_EQ(ReadCrLfLines(log), (QStringList{"<Kestrel>", "  <SetupSplash>", "    <StubSize>",
                                               "  <SetupError>For internal use only</SetupError>"}));
    EXPECT_TRUE(f.output().contains("For internal use only\n")) << "a silent run says why on standard error";
}

// Each startup failure has its own exit code, ends the log with the tag it stopped in and a
// SetupError line, and never writes </Kestrel>.
TEST(SetupRun, StartupFailuresEndWithTheirCodesAndLeaveTheirTagsOpen)
{
    struct Case {
        const char* name;
        Built built;
        int code;
        QString lastTag;
        QString text; // the box's text, in the trace log and on standard error when silent
    };
    Built noResources;
    noResources.resources = false;
    Built broken;
    broken.brokenResources = true;
    Built hostile;
    // A zip entry whose path climbs out of its folder with "../".
    hostile.resourceFiles = {{"../escape.txt", "out\r\n"}};
    Built noDatabase;
    noDatabase.database = false;
    const Case cases[] = {
        {"resource archive missing", noResources, 14, "    <ExtractArchive>", "Setup resource not found"},
        {"resource archive broken", broken, 15, "    <ExtractArchive>",
         "Setup resource decompression failure: the archive is damaged or no archive this program reads (The archive "
         "cannot be opened: unsupported archive or incorrect password)"},
        {"resource archive hostile", hostile, 15, "    <ExtractArchive>",
         "Setup resource decompression failure: the archive is hostile, it would write outside its folder (#1005: "
         "\"../escape.txt\" would land outside the target folder)"},
        {"installer database missing", noDatabase, 16, "    <ExtractResource>", "Setup database not found"},
    };
    for (const Case& c : cases) {
        SetupFolder f;
        f.build(kHeader + SetVar("A", "1"), c.built);
        const QString log = f.path("trace.log");
        EXPECT_EQ(f.run({"-S", "/l=" + log}), c.code) << c.name << f.output().toStdString();
        const QStringList lines = ReadCrLfLines(log);
        ASSERT_GE(lines.size(), 2) << c.name;
        // Only the last two lines are compared, since the lines before them are the startup tags
        // reached so far.
        EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{c.lastTag, "  <SetupError>" + c.text + "</SetupError>"}))
            << c.name;
        EXPECT_TRUE(f.output().contains(c.text + "\n")) << c.name << f.output().toStdString();
        EXPECT_FALSE(lines.contains("</Kestrel>")) << c.name;
        // One vaq folder is still found after the run.
        EXPECT_EQ(f.supportFolders().size(), 1) << c.name << ": the support folder stays as it was";
    }
}

TEST(SetupRun, AStartupExceptionOfASilentRunSaysWhyAndEndsWith11)
{
    SetupFolder f;
    // The name suffix marks the variable persisted, as the comment of
    // APersistedVariableReachesTheNextRun shows, so the first run writes a setup.dat under the
    // machine root.
    f.build(kHeader + SetVar("KEPT$QOPF$QOPF$TRUE", "1"));
    ASSERT_EQ(f.run({"/s"}), 0) << f.output().toStdString();
    QDirIterator it(f.machineRoot(), {"setup.dat"}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(it.hasNext());
    const QString data = it.next();
    // Garbage in place of the instance data makes the second run's read fail, which is the startup
    // exception this test needs.
    WriteAll(data, "not instance data at all");
    const QString log = f.path("trace.log");
    EXPECT_EQ(f.run({"/s", "/l=" + log}), 11) << f.output().toStdString();
    // The message names the full path of the file that was refused.
    const QString text = "Runtime error in install: The instance data file " + data + " is damaged";
    EXPECT_TRUE(ReadCrLfLines(log).contains("  <SetupError>" + text + "</SetupError>")) << ReadAll(log).toStdString();
    EXPECT_TRUE(f.output().contains(text + "\n")) << f.output().toStdString();
}

// As root, a machine root that another account owns could be changed under the run by
// that account: the run ends with 11 before it makes or changes anything, and says which
// folder, whose it is and what to do instead.
TEST(SetupRun, AMachineRootAnotherAccountOwnsEndsTheRunWith11BeforeAnythingIsDone)
{
    // Making a second account and changing a folder's owner both need root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second account needs root";
    tarn::testing::LocalUser owner(QStringLiteral("r"));
    if (!owner.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    SetupFolder f;
    f.build(kHeader + SetVar("KEPT$QOPF$QOPF$TRUE", "1"));
    // The machine root, still empty, now belongs to the other account.
    ASSERT_EQ(::chown(QFile::encodeName(f.machineRoot()).constData(), owner.uid(), owner.gid()), 0);
    ASSERT_TRUE(QDir(f.machineRoot()).isEmpty());
    const QString log = f.path("trace.log");
    EXPECT_EQ(f.run({"/s", "/l=" + log}), 11) << f.output().toStdString();
    const QString reason = "the machine root " + f.machineRoot() + " cannot be opened: the folder " + f.machineRoot()
        + " belongs to the account " + owner.name();
    // The reason must name the folder and its owner, and the output must also suggest running
    // under sudo with another TARN_ROOT.
    EXPECT_TRUE(f.output().contains(reason) && f.output().contains("sudo env TARN_ROOT=/opt/tarnq750-suite"))
        << f.output().toStdString();
    EXPECT_TRUE(ReadAll(log).contains("<SetupError>")) << ReadAll(log).toStdString();
    EXPECT_TRUE(ReadAll(log).contains(reason.toUtf8())) << ReadAll(log).toStdString();
    // Still empty: the run refused the root before writing anything into it.
    EXPECT_TRUE(QDir(f.machineRoot()).isEmpty()) << "nothing made in the refused root";
}

TEST(SetupRun, ASilentRunWritesEveryTagInOrderAndCleansUp)
{
    SetupFolder f;
    f.build(kHeader + SetVar("A", "1") + SetVar("B", "$A$2"));
    // The folder and file names use mixed case, and the old log line does not appear in the
    // expected lines, so the run writes the log afresh.
    const QString log = f.path("Logs/Trace.LOG");
    QDir().mkpath(f.path("Logs"));
    WriteAll(log, "an old log\r\n");
    EXPECT_EQ(f.run({"/qn", "/l=" + log}), 0) << f.output().toStdString();
    EXPECT_EQ(ReadCrLfLines(log), kStartupTags + kScriptTags + kEndTags) << "the log's name keeps its case";
    EXPECT_TRUE(f.supportFolders().isEmpty());
    const QFileInfo temp(f.temporaryFolder());
    // The temporary folder gives no read or write rights to group or others.
    EXPECT_EQ(temp.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), 0);
}

TEST(SetupRun, AScriptThatMovesLoggedMovesTheLog)
{
    SetupFolder f;
    const QString second = f.path("second.log");
    WriteAll(second, "existing\r\n");
    // LOGGED names a second log that already has content; from the point where it is set, the run
    // appends there.
    f.build(kHeader + SetVar("LOGGED", second) + SetVar("A", "1"));
    const QString first = f.path("first.log");
    EXPECT_EQ(f.run({"/s", "/l=" + first}), 0) << f.output().toStdString();
    EXPECT_EQ(ReadCrLfLines(first), kStartupTags + kScriptTags);
    // The existing line is kept and the end tags follow it.
    EXPECT_EQ(ReadCrLfLines(second), QStringList{"existing"} + kEndTags);
}

TEST(SetupRun, AScriptThatFailsItsCheckRunsNothingAndEndsWith314)
{
    SetupFolder f;
    const QString marker = f.path("ran.log");
    // An empty marker that the first command would use as the log; it must stay empty because no
    // command runs.
    WriteAll(marker, "");
    // An If without its End; the first command would move the log if anything ran.
    f.build(kHeader + SetVar("LOGGED", marker) + Cmd("If", {"A", "0", "1", "FALSE"}));
    const QString log = f.path("trace.log");
    // 314 exceeds an exit status byte, so the process ends with 255 while the log's ExitCode tag
    // keeps 314.
    EXPECT_EQ(f.run({"/s", "/l=" + log}), 255) << "314 does not fit an exit status; it never reads as success";
    const QStringList lines = ReadCrLfLines(log);
    const QString finding = "The script failed its check: Insufficient END statements";
    const QStringList checkTags{"    <Variables>", "    </Variables>", "    <CompileScript>",
                                "    <CheckFailed>" + finding + "</CheckFailed>", "<ExitCode>314</ExitCode>"};
    // The log stops after CompileScript with the finding and the exit code; no BootStrap or script
    // tags follow.
    EXPECT_EQ(lines, kStartupTags + checkTags);
    EXPECT_TRUE(f.output().contains(finding + "\n")) << f.output().toStdString();
    EXPECT_EQ(ReadAll(marker), QByteArray());
}

TEST(SetupRun, TheCheckNamesTheLineTheCommandAndTheRule)
{
    const struct {
        QString script;
        QString finding;
    } cases[] = {
        {Cmd("If", {"A", "0", "1", "FALSE"}) + Cmd("Label", {"INSIDE"}) + Cmd("End"),
         "The script failed its check at line 2 (Label): LABEL statements cannot be nested inside loops/conditionals"},
        {Cmd("Label", {"TWICE"}) + Cmd("Label", {"twice"}),
         "The script failed its check at line 2 (Label): LABEL re-defined: twice"},
        {Cmd("Wizard Loop") + SetVar("A", "1") + Cmd("End"),
         "The script failed its check at line 2 (Set Variable): Statements other than DISPLAY DIALOG not allowed inside WIZARD LOOP"},
    };
    for (const auto& c : cases) {
        SetupFolder f;
        f.build(kHeader + c.script);
        const QString log = f.path("trace.log");
        EXPECT_EQ(f.run({"/s", "/l=" + log}), 255);
        EXPECT_TRUE(ReadCrLfLines(log).contains("    <CheckFailed>" + c.finding + "</CheckFailed>"))
            << ReadAll(log).toStdString();
        EXPECT_TRUE(f.output().contains(c.finding + "\n")) << f.output().toStdString();
    }
}

TEST(SetupRun, TerminateWithExitCodeEndsTheProcessWithIt)
{
    SetupFolder f;
    // NEVER comes after the Terminate, so it never runs. The log still closes with </Kestrel> and
    // the support folder is removed.
    f.build(kHeader + Cmd("Terminate with Exit Code", {"7"}) + SetVar("NEVER", "1"));
    const QString log = f.path("trace.log");
    EXPECT_EQ(f.run({"/s", "/l=" + log}), 7) << f.output().toStdString();
    EXPECT_EQ(ReadCrLfLines(log).last(), "</Kestrel>");
    EXPECT_TRUE(f.supportFolders().isEmpty());

    SetupFolder big;
    big.build(kHeader + Cmd("Terminate with Exit Code", {"512"}));
    // 512 mod 256 is 0, which would look like success, so the process ends with 255 instead.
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
    // First run: COUNT and NOTE are still unset, so the first If block stores both and ends with
    // 1. Second run: that block is skipped, and the end with COUNT's 41 also shows that NOTE came
    // back as the two lines it was given. The final 99 is reached only if neither Terminate inside
    // an If ran.
    EXPECT_EQ(f.run({"/s"}), 1) << f.output().toStdString();
    EXPECT_EQ(f.run({"/s"}), 41) << f.output().toStdString();
}

TEST(SetupRun, PresetsReachTheScript)
{
    SetupFolder f;
    // In a silent run a preset outlasts the script's own assignment.
    f.build(kHeader + SetVar("CODE", "3") + Cmd("Terminate with Exit Code", {"$CODE$"}));
    // The lower-case name in the preset reaches CODE and wins over the script's own 3.
    EXPECT_EQ(f.run({"/s", "code=23"}), 23) << f.output().toStdString();
    EXPECT_EQ(f.run({"/s", "-code=23"}), 3) << "a preset with a leading dash presets nothing";
}

TEST(SetupRun, APresetThatIsNoUtf8KeepsEveryCharacter)
{
    SetupFolder f;
    // In a silent run the preset outlasts the script's own value and is kept.
    f.build(kHeader + SetVar("NAME$QOPF$QOPF$TRUE", "script"));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARN_ROOT", f.machineRoot());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The shell hands the program the bytes as typed in a Windows-1252 terminal.
    process.start("/bin/sh", {"-c", "exec \"$0\" /s \"$(printf 'name=caf\\351 \\200 \\303\\251')\"", f.program()});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    QDirIterator it(f.machineRoot(), {"setup.dat"}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(it.hasNext());
    const auto data = tarn::setup::ParseInstanceData(ReadAll(it.next()));
    ASSERT_TRUE(data);
    // pairs is a flat list of names and values, so the value follows its name.
    const qsizetype at = data->pairs.indexOf("NAME");
    ASSERT_GE(at, 0);
    // Each byte of the argument comes back as one character, and nothing is replaced or dropped.
    EXPECT_EQ(data->pairs.value(at + 1), QString::fromUtf8("caf\u00e9 \u20ac \u00e9"));
}

// A signal the moment the support folder appears (under its first name or its final
// one), and one as soon as the run started: the run ends by the signal and leaves no
// folder behind, whichever name the folder had.
TEST(SetupRun, AnEarlySignalLeavesNoSupportFolder)
{
    SetupFolder f;
    f.build(kHeader + SetVar("A", "1"));
    ASSERT_TRUE(QDir().mkpath(f.temporaryFolder()));
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    // IN_CREATE catches the support folder under its first name, and IN_MOVED_TO catches it when
    // it is renamed to its final one.
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(f.temporaryFolder()).constData(), IN_CREATE | IN_MOVED_TO), 0);
    struct Case {
        int signal;
        uint32_t event; // 0: as soon as the process runs
    };
    const Case cases[] = {{SIGTERM, IN_CREATE}, {SIGINT, IN_CREATE}, {SIGHUP, IN_CREATE}, {SIGTERM, IN_MOVED_TO},
                          {SIGINT, IN_MOVED_TO}, {SIGHUP, IN_MOVED_TO}, {SIGTERM, 0}, {SIGHUP, 0}};
    // Three rounds of the same cases vary when exactly the signal lands.
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases) {
            QProcess process;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("TARN_ROOT", f.machineRoot());
            env.insert("QT_QPA_PLATFORM", "offscreen");
            process.setProcessEnvironment(env);
            process.start(f.program(), {"/s"});
            ASSERT_TRUE(process.waitForStarted(10000));
            // An event of 0 needs no wait, so the signal follows right after the start.
            bool seen = c.event == 0;
            while (!seen) {
                pollfd ready{watch, POLLIN, 0};
                // A timeout or a poll error leaves seen false, and the ASSERT below fails the
                // test.
                if (::poll(&ready, 1, 60000) != 1)
                    break;
                alignas(inotify_event) char buffer[4096];
                const ssize_t got = ::read(watch, buffer, sizeof buffer);
                // inotify events vary in length: each one is the fixed header followed by len
                // bytes of name, so at moves by both.
                for (ssize_t at = 0; at < got;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    seen = seen || (event->mask & c.event);
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
            ASSERT_TRUE(seen) << "the run made no support folder";
            ::kill(static_cast<pid_t>(process.processId()), c.signal);
            ASSERT_TRUE(process.waitForFinished(60000));
            // A run that got so far that it ended on its own counts too: it cleans up.
            const QStringList left = QDir(f.temporaryFolder()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
            ASSERT_TRUE(left.isEmpty()) << "signal " << c.signal << " after event " << c.event << " left "
                                        << left.join(' ').toStdString();
            // Events of this run that came after the signal are not the next run's.
            char drain[4096];
            // The descriptor does not block, so reading stops once no events are left; this keeps
            // a late event of this run from counting for the next case.
            while (::read(watch, drain, sizeof drain) > 0) {
            }
        }
    }
    ::close(watch);
}
