// INI and text-file commands in-process over real files in a fresh machine root.
#include "platform/paths/paths.h"
#include "platform/text/ini_lines.h"
#include "setup/files/ini_file.h"
#include "tests/setup/files/files_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;

namespace {

QString nativeOf(const QString& windowsPath)
{
    return tarn::paths::toNative(windowsPath);
}

// Creates the parent folders first, because the fresh machine root starts empty. An ASSERT inside
// this void helper ends only the helper and not the calling test.
void writeFixture(const QString& windowsPath, const QByteArray& contents)
{
    const QString native = nativeOf(windowsPath);
    QDir().mkpath(QFileInfo(native).path());
    QFile f(native);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(contents);
}

// A file that cannot be opened reads as "<missing>" instead of an empty array, so a failed
// EXPECT_EQ tells an absent file apart from an empty one.
QByteArray contentsOf(const QString& windowsPath)
{
    QFile f(nativeOf(windowsPath));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Builds one "Read from Text File" command with its three parameters: the file, the variable that
// gets the line, and the variable that gets TRUE or FALSE for the end.
QString readLine(const QString& file, const QString& line = "LINE", const QString& end = "EOF")
{
    return Cmd("Read from Text File", {file, line, end});
}

} // namespace

// Section and key are found regardless of case. Spaces around a value are trimmed ("Port = COM3 "
// gives "COM3") and surrounding quotes are dropped. Every failing lookup yields an empty value
// instead of a script error: an unknown key, an empty section, a missing file, an oversized file
// and a named pipe.
TEST(GetIniFileSettings, ReadsEntriesWithoutRegardToCase)
{
    CommandRun r;
    writeFixture("C:\\cfg\\tarn.ini", "; comment\r\n[Main]\r\nPort = COM3 \r\nName=\"Tarn Q750\"\r\n[Other]\r\nPort=COM9\r\n"
                                "[Latin]\r\nText=caf\xe9\r\n");
    // The wanted entry sits at the start of the file, but the file is one byte over
    // kMaxIniFileBytes. The expected empty value therefore shows that the size is checked before
    // any line is parsed.
    QByteArray big(tarn::text::kMaxIniFileBytes + 1, 'x');
    big.prepend("[Main]\nPort=1\n");
    writeFixture("C:\\cfg\\big.ini", big);
    // A named pipe with no writer. The run must finish with an empty value, so the command does
    // not wait on the pipe.
    ASSERT_EQ(::mkfifo(QFile::encodeName(nativeOf("C:\\cfg\\pipe.ini")).constData(), 0600), 0);
    struct Case {
        QString file, section, key, expected;
    };
    const Case cases[] = {
        {"C:\\cfg\\tarn.ini", "main", "PORT", "COM3"},
        {"C:\\cfg\\tarn.ini", "Main", "Name", "Tarn Q750"},
        {"C:\\cfg\\tarn.ini", "Other", "Port", "COM9"},
        {"C:\\cfg\\tarn.ini", "Latin", "Text", QString::fromUtf8("caf\u00e9")},
        {"C:\\cfg\\tarn.ini", "Main", "Missing", ""},
        {"C:\\cfg\\tarn.ini", "", "Port", ""},
        {"C:\\cfg\\none.ini", "Main", "Port", ""},
        {"C:\\cfg\\big.ini", "Main", "Port", ""},
        {"C:\\cfg\\pipe.ini", "Main", "Port", ""},
    };
    // All nine lookups go into one script and each writes its own variable, V0 to V8, so a single
    // run checks them all.
    QString script;
    for (int i = 0; i < int(std::size(cases)); ++i)
        script += Cmd("Get INI File Settings", {QStringLiteral("V%1").arg(i), cases[i].file, cases[i].section, cases[i].key});
    ASSERT_EQ(r.run(script), ScriptOutcome::Finished);
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(r.value(QStringLiteral("V%1").arg(i)), cases[i].expected) << cases[i].file.toStdString() << " " << cases[i].key.toStdString();
}

// The reader keeps its place per file, and the path matches regardless of case: the upper-case
// path continues at line two. EOF turns TRUE with the last line, not on a read past it. The next
// read after that starts again at "one".
TEST(ReadFromTextFile, ReadsLineByLineAndStartsAgainAfterTheEnd)
{
    CommandRun r;
    writeFixture("C:\\t\\three.txt", "one\r\ntwo\nthree\r\n");
    writeFixture("C:\\t\\mixed.txt", "a\rb\r\nc");
    writeFixture("C:\\t\\empty.txt", "");
    const QString script = readLine("C:\\t\\three.txt") + SetVar("L1", "$LINE$/$EOF$") + readLine("C:\\T\\THREE.TXT")
        + SetVar("L2", "$LINE$/$EOF$") + readLine("C:\\t\\three.txt") + SetVar("L3", "$LINE$/$EOF$")
        + readLine("C:\\t\\three.txt") + SetVar("L4", "$LINE$/$EOF$")
        + readLine("#READALL\\C:\\t\\mixed.txt", "ALL") + SetVar("ALLEOF", "$EOF$")
        + SetVar("KEEP", "as before") + readLine("C:\\t\\empty.txt", "KEEP") + SetVar("EMPTYEOF", "$EOF$")
        + readLine("C:\\t\\missing.txt", "GONE", "MISSINGEOF") + readLine("C:\\t", "DIR", "DIREOF");
    ASSERT_EQ(r.run(script), ScriptOutcome::Finished);
    EXPECT_EQ(r.value("L1"), "one/FALSE");
    EXPECT_EQ(r.value("L2"), "two/FALSE");
    EXPECT_EQ(r.value("L3"), "three/TRUE");
    EXPECT_EQ(r.value("L4"), "one/FALSE") << "a read after the end opens the file again";
    // A lone \r, \r\n and a final line without an ending each close a line. The whole-file read
    // joins the three lines with $NEWLINE$ markers in the stored value.
    EXPECT_EQ(r.ctx.ScriptVariables.GetVariableValue("ALL"), "a$NEWLINE$b$NEWLINE$c");
    EXPECT_EQ(r.value("ALLEOF"), "TRUE");
    // An empty file leaves the target variable as it was but still reports the end. A missing file
    // empties its variable.
    EXPECT_EQ(r.value("KEEP"), "as before");
    EXPECT_EQ(r.value("EMPTYEOF"), "TRUE");
    EXPECT_EQ(r.value("GONE"), "");
    EXPECT_EQ(r.value("MISSINGEOF"), "TRUE");
    EXPECT_EQ(r.value("DIREOF"), "TRUE") << "a folder is no text file";
    // textReaderFile is cleared at script end, so the next run cannot continue an old read.
    EXPECT_FALSE(r.ctx.textReaderFile) << "the reader is closed when the script ends";
}

// TRUE as the third parameter puts the text before the first line, and FALSE appends it. Lines are
// written with \r\n, the file's existing \n lines are rewritten the same way, and $NEWLINE$ splits
// the text into lines. "new\..\" resolves to C:\t, so no "new" folder is needed. Non-ASCII text is
// written as one byte per character.
TEST(WriteToTextFile, AppendsInsertsAndRestartsTheReader)
{
    CommandRun r;
    writeFixture("C:\\t\\log.txt", "first\nsecond\n");
    const QString script = readLine("C:\\t\\log.txt") + SetVar("R1", "$LINE$")
        + Cmd("Write to Text File", {"C:\\t\\LOG.txt", "top", "TRUE"})
        + Cmd("Write to Text File", {"C:\\t\\log.txt", "x$NEWLINE$y", "FALSE"}) + readLine("C:\\t\\log.txt")
        + SetVar("R2", "$LINE$") + Cmd("Write to Text File", {"C:\\t\\new\\..\\made.txt", "only", "TRUE"})
        + Cmd("Write to Text File", {"C:\\t\\latin.txt", QString::fromUtf8("\u00e9t\u00e9"), "FALSE"});
    ASSERT_EQ(r.run(script), ScriptOutcome::Finished);
    EXPECT_EQ(r.value("R1"), "first");
    EXPECT_EQ(r.value("R2"), "top") << "the reader starts again from the written file's first line";
    EXPECT_EQ(contentsOf("C:\\t\\log.txt"), "top\r\nfirst\r\nsecond\r\nx\r\ny\r\n");
    EXPECT_EQ(contentsOf("C:\\t\\made.txt"), "only\r\n");
    EXPECT_EQ(contentsOf("C:\\t\\latin.txt"), "\xe9t\xe9\r\n");
}

TEST(WriteToTextFile, AFileThatCannotBeReadIsNotWritten)
{
    CommandRun r;
    // Something that is there but is no regular file: writing the new line alone
    // would replace it.
    const QByteArray pipe = QFile::encodeName(nativeOf("C:\\t\\pipe.txt"));
    QDir().mkpath(nativeOf("C:\\t"));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    ASSERT_EQ(r.run(Cmd("Write to Text File", {"C:\\t\\pipe.txt", "new", "FALSE"})), ScriptOutcome::Finished);
    struct stat st {};
    ASSERT_EQ(::lstat(pipe.constData(), &st), 0);
    // The run finishes without a script error, and the pipe is still a pipe afterwards.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(EditIniFile, QueuesItsProperties)
{
    CommandRun r;
    // $D$ ends in a doubled backslash, yet the queued path holds a single one. The parameters "2"
    // and "3" do not appear among the queued values.
    ASSERT_EQ(r.run(SetVar("D", "C:\\App\\\\") + "> Edit INI File\n@media-id 7E\n| $D$tarn.ini\n| 2\n| 3\n| Main\n| Port\n| COM3\n"),
              ScriptOutcome::Finished);
    // The first two queued entries are skipped. Then comes "A" plus the media id with TRUE,
    // followed by one P<id>_<n> name/value pair for the path, section, key and value.
    EXPECT_EQ(r.ctx.installerPropertyQueue.mid(2),
              (QStringList{"A7E", "TRUE", "P7E_1", "C:\\App\\tarn.ini", "P7E_2", "Main", "P7E_3", "Port", "P7E_4", "COM3"}));
}
