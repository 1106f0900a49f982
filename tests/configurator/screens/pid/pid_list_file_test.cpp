/*
 * Tests where the PID list file lives, the bytes it is written as, and how it is read and refused.
 * The fixture points TARN_ROOT at a new temporary folder before each test and clears it
 * afterwards, so PidListWritePath and PidListReadPath resolve inside that folder. The write tests
 * check the bytes on disk and that a failed write keeps the old file. The read tests check the
 * Missing, Read and Damaged statuses, and that a damaged file is left byte for byte as it was. The
 * parse tests call IsPidListContent and ParsePidList directly on byte arrays, with no file
 * involved.
 */
#include "configurator/screens/pid/pid_list_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace tarn::screens::pid {
namespace {

// The folder that holds the list file.
QString pidListFolder()
{
    // The folder comes from the write path rather than being built here, so it follows whichever
    // file name PidListWritePath picks, including "pidlist.dat" once a lower-case file exists.
    return QFileInfo(PidListWritePath()).path();
}

class PidListFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An invalid temporary folder stops the test before TARN_ROOT is set, so no test can write
        // into a real data folder.
        ASSERT_TRUE(root_.isValid());
        // This must run before any path call, because every expectation below needs the paths to
        // start with root_.path().
        qputenv("TARN_ROOT", root_.path().toLocal8Bit());
    }
    // Unsetting the variable keeps it from reaching other test suites. The QTemporaryDir member
    // deletes the folder itself when the fixture is destroyed.
    void TearDown() override { qunsetenv("TARN_ROOT"); }

    static QByteArray Contents(const QString& path)
    {
        QFile file(path);
        // A marker is returned instead of an empty array on failure, so an unreadable file can
        // never compare equal to an expected empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    QTemporaryDir root_;
};

TEST_F(PidListFile, LivesInTheCommonDataFolderUnderOneName)
{
    const QString folder = pidListFolder();
    EXPECT_TRUE(folder.startsWith(root_.path()));
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/Tallis/TarnQ750")));
    EXPECT_EQ(QFileInfo(PidListWritePath()).fileName(), QStringLiteral("PIDList.dat"));

    // The first write creates the file under the mixed-case name, because no file exists yet.
    ASSERT_TRUE(WritePidListFile(PidListWritePath(), {QStringLiteral("  1.  a")}));
    // Once the file exists, the reader's lower-case name reaches it, and the writer
    // keeps using it rather than making a second file.
    EXPECT_EQ(QFileInfo(PidListReadPath()).canonicalFilePath(), QFileInfo(PidListWritePath()).canonicalFilePath());
    // Writing "b" over "a" and then finding exactly one file in the folder proves the writer
    // reused the existing file instead of adding a second one.
    ASSERT_TRUE(WritePidListFile(PidListWritePath(), {QStringLiteral("  1.  b")}));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("PIDList.dat")});
    EXPECT_EQ(ReadPidListFile(PidListReadPath(), u'.').records, QStringList{QStringLiteral("  1.  b")});
}

TEST_F(PidListFile, ReaderFindsAFileWrittenInLowerCase)
{
    // Only the lower-case file is created here; the writer has never run.
    ASSERT_TRUE(QDir().mkpath(pidListFolder()));
    QFile file(pidListFolder() + QStringLiteral("/pidlist.dat"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("  1.  x\r\n");
    file.close();
    EXPECT_EQ(ReadPidListFile(PidListReadPath(), u'.').records, QStringList{QStringLiteral("  1.  x")});
    // After the reader has found "pidlist.dat", the write path adopts that name too, so later
    // saves update this file instead of adding PIDList.dat beside it.
    EXPECT_EQ(QFileInfo(PidListWritePath()).fileName(), QStringLiteral("pidlist.dat"));
}

TEST_F(PidListFile, BytesOnDisk)
{
    // The second record holds U+00E9.
    const QStringList records = {QStringLiteral("  1.  one"), QStringLiteral("  3.  caf\u00e9")};
    ASSERT_TRUE(WritePidListFile(PidListWritePath(), records));
    // The expected bytes hold 0xE9 as one byte, so records are written one byte per character.
    // Every record ends in CRLF, the last one included.
    EXPECT_EQ(Contents(PidListWritePath()), QByteArray("  1.  one\r\n  3.  caf\xe9\r\n"));

    // An empty list still writes a file, zero bytes long. Reading it gives status Read with no
    // records, unlike Missing when there is no file at all.
    ASSERT_TRUE(WritePidListFile(PidListWritePath(), {}));
    EXPECT_EQ(Contents(PidListWritePath()), QByteArray());
    const PidListRead read = ReadPidListFile(PidListReadPath(), u'.');
    EXPECT_EQ(read.status, PidListRead::Status::Read);
    EXPECT_TRUE(read.records.isEmpty());
}

TEST_F(PidListFile, MissingFileIsNoError)
{
    const PidListRead read = ReadPidListFile(PidListReadPath(), u'.');
    EXPECT_EQ(read.status, PidListRead::Status::Missing);
    EXPECT_TRUE(read.records.isEmpty());
}

TEST_F(PidListFile, FailedWriteLeavesTheOldFile)
{
    ASSERT_TRUE(WritePidListFile(PidListWritePath(), {QStringLiteral("kept")}));
    // A folder that refuses new entries makes every write fail.
    QFile::setPermissions(pidListFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // With rights that bypass folder permissions the write would succeed, so the test skips rather
    // than failing.
    if (QFileInfo(pidListFolder()).isWritable())
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    EXPECT_FALSE(WritePidListFile(PidListWritePath(), {QStringLiteral("new")}));
    // Write rights are restored before the check, and before the QTemporaryDir cleanup that has to
    // delete the file.
    QFile::setPermissions(pidListFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(Contents(PidListWritePath()), QByteArray("kept\r\n"));
}

TEST_F(PidListFile, FolderThatCannotBeMadeFailsTheWrite)
{
    // A plain file stands where a folder is needed, so blocker/sub cannot be created and the write
    // must report false.
    const QString blocker = root_.path() + QStringLiteral("/blocker");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(WritePidListFile(blocker + QStringLiteral("/sub/PIDList.dat"), {QStringLiteral("x")}));
}

TEST_F(PidListFile, ADamagedListIsRefusedWholeAndLeftAsItIs)
{
    ASSERT_TRUE(QDir().mkpath(pidListFolder()));
    // Random bytes (a damaged disk, a wrong file copied over it) hold no record
    // structure; each line of the table spoils one otherwise good list.
    QByteArray random(512 * 1024, '\0');
    // The seed is fixed, so the same 512 KiB come out on every run. Unsigned overflow wraps modulo
    // 2^32, and each byte takes the top 8 bits of the 32-bit state.
    quint32 seed = 12345;
    for (char& byte : random) {
        seed = seed * 1103515245u + 12345u;
        byte = char(seed >> 24);
    }
    // A valid full record, so each case below fails only because of the line appended after it.
    const QByteArray good = "  1.        188        167         59          1        {5.00:0.83}      G1\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"RandomBytes", random},
        {"NoRecordNumber", good + "x.  text\r\n"},
        {"NoPointAfterTheNumber", good + "  2   text\r\n"},
        {"ControlCharacter", good + "  2.  te\x01xt\r\n"},
        {"NulByte", good + QByteArray("  2.  te\0xt\r\n", 13)},
        {"FarTooLong", good + "  2.  " + QByteArray(400, 'x') + "\r\n"},
    };
    for (const auto& c : cases) {
        // Every case overwrites the same file; the read must refuse it whole and leave its bytes
        // unchanged.
        QFile file(PidListWritePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        const PidListRead read = ReadPidListFile(PidListReadPath(), u'.');
        EXPECT_EQ(read.status, PidListRead::Status::Damaged) << c.name;
        EXPECT_TRUE(read.records.isEmpty()) << c.name;
        EXPECT_EQ(Contents(PidListWritePath()), c.bytes) << c.name;
    }
}

// Empty input and blank lines are well formed. So are a comma after the number, a missing last
// line end, and a high byte in the text. "  1.  " plus 249 characters, 255 in all, is accepted;
// one more character is refused. A tab or DEL anywhere is refused.
TEST(PidListParse, RecordStructure)
{
    const struct {
        QByteArray bytes;
        bool wellFormed;
    } cases[] = {
        {"", true},
        {"\r\n\r\n", true},
        {"  1.  \r\n", true},
        {"  1,  {5,00:0,83}  G,1\r\n", true},
        {"100.  name\xe9\r\n 12.  x", true},
        {"  1.  " + QByteArray(249, 'x'), true},
        {"  1.  " + QByteArray(250, 'x'), false},
        {"1. x", false},
        {"  .  x", false},
        {"\t1.  x", false},
        {"  1.  x\ty", false},
        {"  1.  x\x7f", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPidListContent(c.bytes), c.wellFormed) << c.bytes.toStdString();
}

// Lines split on LF with or without CR, and empty lines are dropped. Bytes decode as Latin-1, so
// 0xFF becomes ÿ. The separator after the number and inside the braces is turned into the given
// one, while "G,1" and "G.1" in the name stay as written.
TEST(PidListParse, LinesAndSeparators)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QChar separator;
        QStringList records;
    };
    const Case cases[] = {
        {"CrLf", "a\r\nb\r\n", u'.', {"a", "b"}},
        {"LfOnlyAndNoLastEnd", "a\nb", u'.', {"a", "b"}},
        {"EmptyLinesSkipped", "\r\n\r\na\r\n\r\n", u'.', {"a"}},
        {"Empty", "", u'.', {}},
        {"CommaFileOnPointLocale", "  1,  {5,00:0,83}  G,1\r\n", u'.', {"  1.  {5.00:0.83}  G,1"}},
        {"PointFileOnCommaLocale", "  1.  {5.00:0.83}  G.1\r\n", u',', {"  1,  {5,00:0,83}  G.1"}},
        {"HighBytes", "\xff\xe9\r\n", u'.', {QString::fromLatin1("\xff\xe9")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParsePidList(c.bytes, c.separator), c.records) << c.name;
}

} // namespace
} // namespace tarn::screens::pid
