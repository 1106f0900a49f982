/*
 * Checks how TraceLog writes its file and how secrets are masked. The first WriteTraceLog to a
 * real path truncates or creates the file, and later writes append CRLF-terminated UTF-8 lines,
 * but only to files that already exist. A symbolic link at the path is replaced rather than
 * written through. WriteSettingsBlock writes a captioned header and name/value sections, masking
 * secret values. IsSecretName, MaskSecretAssignments and MaskSecretValues decide what gets hidden.
 */
#include "setup/shell/trace_log.h"
#include "tests/setup/shell/setup_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;

TEST(TraceLog, FirstWriteReplacesAnOldLogLaterWritesAppend)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("trace.log");
    WriteAll(file, "left from an earlier run\r\n");
    TraceLog log;
    log.WriteTraceLog(file, "<Kestrel>");
    log.WriteTraceLog(file, "  <SetupSplash>");
    EXPECT_EQ(ReadAll(file), QByteArray("<Kestrel>\r\n  <SetupSplash>\r\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // 077 selects the group and other permission bits, and all of them must be clear.
    EXPECT_EQ(st.st_mode & 077, 0u) << "a log made by the setup is its owner's alone";
}

TEST(TraceLog, MovedLogContinuesAnExistingFileAndNeverCreatesOne)
{
    QTemporaryDir dir;
    TraceLog log;
    // An empty path writes nothing and does not count as the first write, so first.log is still
    // created afterwards.
    log.WriteTraceLog("", "nothing without a file");
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    log.WriteTraceLog(dir.filePath("first.log"), "one");
    WriteAll(dir.filePath("second.log"), "kept\r\n");
    // second.log already exists, so this later write keeps "kept" and appends after it.
    log.WriteTraceLog(dir.filePath("second.log"), "two");
    // A later write never creates a file, so this line is dropped.
    log.WriteTraceLog(dir.filePath("third.log"), "lost");
    EXPECT_EQ(ReadAll(dir.filePath("first.log")), QByteArray("one\r\n"));
    EXPECT_EQ(ReadAll(dir.filePath("second.log")), QByteArray("kept\r\ntwo\r\n"));
    EXPECT_FALSE(QFile::exists(dir.filePath("third.log")));
}

TEST(TraceLog, LinesAreUtf8WithoutAByteOrderMark)
{
    QTemporaryDir dir;
    TraceLog log;
    log.WriteTraceLog(dir.filePath("t.log"), QString::fromUtf8("Größe €"));
    // Each non-ASCII character appears as its UTF-8 sequence, and no byte-order mark comes before
    // the G.
    EXPECT_EQ(ReadAll(dir.filePath("t.log")), QByteArray("Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac\r\n"));
}

TEST(TraceLog, APlantedLinkIsReplacedNotWrittenThrough)
{
    QTemporaryDir dir;
    const QString victim = dir.filePath("victim.txt");
    WriteAll(victim, "precious");
    ASSERT_TRUE(QFile::link(victim, dir.filePath("trace.log")));
    TraceLog log;
    log.WriteTraceLog(dir.filePath("trace.log"), "line");
    EXPECT_EQ(ReadAll(victim), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo(dir.filePath("trace.log")).isSymLink());

    // The link is planted again after the first write, to show that appends replace it too.
    ASSERT_TRUE(QFile::remove(dir.filePath("trace.log")));
    ASSERT_TRUE(QFile::link(victim, dir.filePath("trace.log")));
    log.WriteTraceLog(dir.filePath("trace.log"), "appended");
    EXPECT_EQ(ReadAll(victim), QByteArray("precious")) << "later writes do not follow a link either";
}

TEST(TraceLog, SettingsBlockMasksSecretsAndCreatesItsFolder)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("logs/deep/setup.log");
    TraceLog log;
    TraceSettingsBlock block;
    block.wizardCaption = "Tarn Suite - Kestrel Wizard";
    block.time = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    // Variables and properties are flat name,value lists. A value is masked when its name is
    // secret and the value is not empty, so EMPTYPASSWORD stays empty.
    block.variables = {"TARGETDIR", "C:\\Tarn\\", "PIDKEY", "ABCDE-12345", "DbPassword", "hunter2", "EMPTYPASSWORD", ""};
    block.properties = {"PIDKEY", "ABCDE-12345", "ALLUSERS", "1"};
    block.packagePath = "C:\\T\\setup.msi";
    block.productCode = "{11111111-2222-3333-4444-555555555555}";
    log.WriteSettingsBlock(file, block);
    log.WriteTraceLog(file, "after");
    const QStringList lines = ReadCrLfLines(file);
    // The first log line is the header with the time, and the lines after it are compared as one
    // block. The last line must be the later trace write, showing that appends go on after the
    // block.
    ASSERT_GE(lines.size(), 25);
    EXPECT_TRUE(lines.at(0).startsWith("=== Tarn Suite - Kestrel Wizard: Applying Changes @")) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(0).endsWith(" ===")) << lines.at(0).toStdString();
    const QStringList expected{"",
                               "*** Variables ***",
                               "TARGETDIR,C:\\Tarn\\,PIDKEY,********,DbPassword,********,EMPTYPASSWORD,",
                               "",
                               "*** Properties ***",
                               "PIDKEY,********,ALLUSERS,1",
                               "",
                               "*** MSI Database ***",
                               "C:\\T\\setup.msi",
                               "",
                               "*** GUID ***",
                               "{11111111-2222-3333-4444-555555555555}",
                               ""};
    EXPECT_EQ(lines.mid(1, expected.size()).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    EXPECT_EQ(lines.last(), "after");
    const QByteArray all = ReadAll(file);
    EXPECT_FALSE(all.contains("hunter2"));
    EXPECT_FALSE(all.contains("ABCDE-12345"));
}

TEST(TraceLog, SecretNames)
{
    // Matching ignores case and accepts names that contain PASSWORD, PWD, PASSWD, SECRET or
    // PIDKEY. USERNAME and PROGRESS stay visible.
    for (const char* name : {"PASSWORD", "SqlPassword", "PIDKEY", "pidkey", "PROXYPWD", "CLIENT_SECRET", "DBPASSWD"})
        EXPECT_TRUE(IsSecretName(QString::fromLatin1(name))) << name;
    for (const char* name : {"TARGETDIR", "USERNAME", "PRODUCTCODE", "PROGRESS"})
        EXPECT_FALSE(IsSecretName(QString::fromLatin1(name))) << name;
}

TEST(TraceLog, SecretAssignmentsInsideValuesAreMasked)
{
    const struct {
        const char* text;
        const char* masked;
    } cases[] = {
        {"/s SERVICEPASSWORD=hunter3 RUNAPP=TRUE", "/s SERVICEPASSWORD=******** RUNAPP=TRUE"},
        {"DbPwd=\"two words\" /l=x.log", "DbPwd=******** /l=x.log"},
        {"PIDKEY= TARGETDIR=C:\\T", "PIDKEY= TARGETDIR=C:\\T"},
        {"MYPASSWORDFILE=C:\\p.txt,SECRET=a", "MYPASSWORDFILE=********"},
        {"NOTAPASSWORD", "NOTAPASSWORD"},
        // An argument with a blank is quoted whole on CMDLINE, its own quotes escaped.
        {"/s \"DBPASSWORD=hunter 4\" A=1", "/s \"DBPASSWORD=********\" A=1"},
        {"\"PWD=say \\\"hi there\\\"\" B=2", "\"PWD=********\" B=2"},
    };
    // From the cases: a secret name's value is masked up to the next blank, or whole when quoted,
    // and an empty value stays empty. The masked value takes the rest of its token, commas
    // included. A word without = is left alone.
    for (const auto& c : cases)
        EXPECT_EQ(MaskSecretAssignments(QString::fromLatin1(c.text)), QString::fromLatin1(c.masked)) << c.text;
    // MaskSecretValues takes name,value pairs. CMDLINE's value is a command line, so only its
    // secret assignments are masked, while PWD's whole value becomes kMaskedValue.
    EXPECT_EQ(MaskSecretValues({"CMDLINE", "/s DBPASSWORD=x", "PWD", "y"}),
              (QStringList{"CMDLINE", "/s DBPASSWORD=********", "PWD", kMaskedValue}));
}
