// Archives as the usual tools make them, with an entry for the packed folder
// itself ("./") and "./" in front of every name, extract as bsdtar extracts them:
// through the library's C call and through the setup program's routine.
#include "platform/archive/archive_library.h"
#include "platform/archive/archive_wrapper.h"
#include "tests/platform/archive/archive_fixtures.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace tarn::archive::testing {
namespace {

// Runs a tool in folder; its standard output, or a failed test.
QString runTool(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(60'000);
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Every path below folder with what it is, one a line: a file with its bytes, a
// folder, or a link with its target.
std::string treeOf(const QString& folder)
{
    QStringList tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = QDir(folder).relativeFilePath(info.filePath());
        if (info.isSymLink())
            tree << name + " -> " + QFile::symLinkTarget(info.filePath()).remove(0, folder.size() + 1);
        else if (info.isDir())
            tree << name + "/";
        else
            tree << name + ": " + QString::fromUtf8(readWholeFile(info.filePath()));
    }
    tree.sort();
    return tree.join(QLatin1Char('\n')).toStdString();
}

class ToolMadeArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        bsdtar = QStandardPaths::findExecutable("bsdtar");
        if (bsdtar.isEmpty())
            GTEST_SKIP() << "bsdtar is not installed (Debian package libarchive-tools)";
        source = dir.filePath("source");
        test::WriteTestFile(source + "/setup.ini", "[setup]\n");
        test::WriteTestFile(source + "/bin/app.dat", QByteArray(70'000, 'a'));
        test::WriteTestFile(source + "/bin/lang/de.txt", "Spannung\n");
        ASSERT_TRUE(QDir().mkpath(source + "/empty"));
        ASSERT_TRUE(QFile::link("app.dat", source + "/bin/current"));
    }

    QTemporaryDir dir;
    QString bsdtar;
    QString source;
};

TEST_F(ToolMadeArchiveTest, DotEntriesExtractLikeBsdtar)
{
    const QString sevenZip = QStandardPaths::findExecutable("7zz");
    const struct {
        const char* what;
        const char* archive;
        QStringList packArguments; // bsdtar's, run in the source folder
    } cases[] = {
        { "zip of the folder", "dot.zip", { "-c", "-f", "../dot.zip", "--format", "zip", "." } },
        { "7z of the folder", "dot.7z", { "-c", "-f", "../dot.7z", "--format", "7zip", "." } },
        { "zip of ./ names", "names.zip", { "-c", "-f", "../names.zip", "--format", "zip", "./setup.ini", "./bin" } },
        { "7z of ./ names", "names.7z", { "-c", "-f", "../names.7z", "--format", "7zip", "./setup.ini", "./bin" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = dir.filePath(c.archive);
        runTool(bsdtar, c.packArguments, source);
        const QString listing = runTool(bsdtar, { "-t", "-f", archive }, source);
        EXPECT_TRUE(listing.startsWith("./")) << "the archive names start with ./: " << listing.toStdString();

        const QString expected = dir.filePath(QString("bsdtar-") + c.archive);
        ASSERT_TRUE(QDir().mkpath(expected));
        runTool(bsdtar, { "-x", "-f", archive, "-C", expected }, source);
        ASSERT_FALSE(treeOf(expected).empty());

        const QString library = dir.filePath(QString("library-") + c.archive);
        EXPECT_NE(ExtractArchive(QFile::encodeName(archive).constData(), 1, QFile::encodeName(library).constData(),
                      nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr),
            0)
            << GetLastArchiveError(0);
        EXPECT_EQ(treeOf(library), treeOf(expected));

        const QString routine = dir.filePath(QString("routine-") + c.archive);
        QString error;
        EXPECT_TRUE(ExtractArchiveFiles(archive, {}, routine, true, true, error)) << error.toStdString();
        EXPECT_EQ(treeOf(routine), treeOf(expected));
    }
    if (sevenZip.isEmpty())
        return;
    // 7zz writes no entry for the folder itself, but its own archive must open too.
    const QString archive = dir.filePath("tool.7z");
    runTool(sevenZip, { "a", "-t7z", "-snl", archive, "." }, source);
    const QString expected = dir.filePath("bsdtar-tool");
    ASSERT_TRUE(QDir().mkpath(expected));
    runTool(bsdtar, { "-x", "-f", archive, "-C", expected }, source);
    QString error;
    EXPECT_TRUE(ExtractArchiveFiles(archive, {}, dir.filePath("routine-tool"), true, true, error)) << error.toStdString();
    EXPECT_EQ(treeOf(dir.filePath("routine-tool")), treeOf(expected));
}

// What the library reads is what its reader decodes; an archive packed with a coder it
// lacks is refused, naming the entry and the coder, before anything is written; damaged
// data names the entry and the checksum error.
TEST_F(ToolMadeArchiveTest, EachCoderIsReadOrRefusedBeforeAnythingIsWritten)
{
    const QString sevenZip = QStandardPaths::findExecutable("7zz");
    if (sevenZip.isEmpty())
        GTEST_SKIP() << "7zz is not installed (Debian package 7zip)";
    const QString packed = dir.filePath("packed");
    QByteArray text;
    for (int i = 0; i < 4000; ++i)
        text += QByteArray::number(i * 7919) + "\n";
    test::WriteTestFile(packed + "/data/first.txt", text);
    test::WriteTestFile(packed + "/data/second.bin", QByteArray(30'000, 'b'));
    enum Outcome { Reads, CoderRefused, ChecksumError };
    const struct {
        const char* what;
        QStringList switches; // 7zz's, "-t7z" or "-tzip" first
        Outcome outcome;
        qsizetype damageAt = -1; // a byte turned over, for damaged data
    } cases[] = {
        {"7z LZMA2", {"-t7z", "-m0=LZMA2"}, Reads},
        {"7z LZMA", {"-t7z", "-m0=LZMA"}, Reads},
        {"7z PPMd", {"-t7z", "-m0=PPMd"}, Reads},
        {"7z bzip2", {"-t7z", "-m0=BZip2"}, Reads},
        {"7z deflate", {"-t7z", "-m0=Deflate"}, Reads},
        {"7z stored", {"-t7z", "-m0=Copy"}, Reads},
        {"7z BCJ", {"-t7z", "-m0=BCJ", "-m1=LZMA2"}, Reads},
        {"7z BCJ2", {"-t7z", "-m0=BCJ2", "-m1=LZMA"}, Reads},
        {"7z delta", {"-t7z", "-m0=Delta:4", "-m1=LZMA2"}, Reads},
        {"7z ARM", {"-t7z", "-m0=ARM", "-m1=LZMA2"}, Reads},
        {"7z ARM Thumb", {"-t7z", "-m0=ARMT", "-m1=LZMA2"}, Reads},
        {"7z SPARC", {"-t7z", "-m0=SPARC", "-m1=LZMA2"}, Reads},
        {"7z PowerPC", {"-t7z", "-m0=PPC", "-m1=LZMA2"}, Reads},
        {"7z IA-64", {"-t7z", "-m0=IA64", "-m1=LZMA2"}, Reads},
        {"zip deflate", {"-tzip", "-mm=Deflate"}, Reads},
        {"zip stored", {"-tzip", "-mm=Copy"}, Reads},
        {"zip bzip2", {"-tzip", "-mm=BZip2"}, Reads},
        {"zip LZMA", {"-tzip", "-mm=LZMA"}, Reads},
        {"zip XZ", {"-tzip", "-mm=xz"}, Reads},
        {"zip PPMd", {"-tzip", "-mm=PPMd"}, Reads},
        {"7z ARM64", {"-t7z", "-m0=ARM64", "-m1=LZMA2"}, CoderRefused},
        {"7z RISC-V", {"-t7z", "-m0=RISCV", "-m1=LZMA2"}, CoderRefused},
        {"7z Deflate64", {"-t7z", "-m0=Deflate64"}, CoderRefused},
        // x86 BCJ goes before every coder but PPMd, BCJ2 before every coder; delta before
        // LZMA or LZMA2, the other branch filters before LZMA2 only.
        {"7z BCJ, deflate", {"-t7z", "-m0=BCJ", "-m1=Deflate"}, Reads},
        {"7z BCJ, bzip2", {"-t7z", "-m0=BCJ", "-m1=BZip2"}, Reads},
        {"7z BCJ, stored", {"-t7z", "-m0=BCJ", "-m1=Copy"}, Reads},
        {"7z BCJ2, LZMA2", {"-t7z", "-m0=BCJ2", "-m1=LZMA2"}, Reads},
        {"7z BCJ2, deflate", {"-t7z", "-m0=BCJ2", "-m1=Deflate"}, Reads},
        {"7z BCJ2, bzip2", {"-t7z", "-m0=BCJ2", "-m1=BZip2"}, Reads},
        {"7z BCJ2, PPMd", {"-t7z", "-m0=BCJ2", "-m1=PPMd"}, Reads},
        {"7z BCJ2, stored", {"-t7z", "-m0=BCJ2", "-m1=Copy"}, Reads},
        {"7z delta, LZMA", {"-t7z", "-m0=Delta:4", "-m1=LZMA"}, Reads},
        // The reader knows these coders but decodes them wrongly one after the other.
        {"7z BCJ, PPMd", {"-t7z", "-m0=BCJ", "-m1=PPMd"}, CoderRefused},
        {"7z ARM, LZMA", {"-t7z", "-m0=ARM", "-m1=LZMA"}, CoderRefused},
        {"7z ARM Thumb, LZMA", {"-t7z", "-m0=ARMT", "-m1=LZMA"}, CoderRefused},
        {"7z SPARC, LZMA", {"-t7z", "-m0=SPARC", "-m1=LZMA"}, CoderRefused},
        {"7z PowerPC, LZMA", {"-t7z", "-m0=PPC", "-m1=LZMA"}, CoderRefused},
        {"7z IA-64, LZMA", {"-t7z", "-m0=IA64", "-m1=LZMA"}, CoderRefused},
        {"7z ARM64, deflate", {"-t7z", "-m0=ARM64", "-m1=Deflate"}, CoderRefused},
        {"7z ARM64, bzip2", {"-t7z", "-m0=ARM64", "-m1=BZip2"}, CoderRefused},
        {"7z ARM64, PPMd", {"-t7z", "-m0=ARM64", "-m1=PPMd"}, CoderRefused},
        {"7z ARM64, stored", {"-t7z", "-m0=ARM64", "-m1=Copy"}, CoderRefused},
        {"7z RISC-V, deflate", {"-t7z", "-m0=RISCV", "-m1=Deflate"}, CoderRefused},
        {"7z delta, deflate", {"-t7z", "-m0=Delta:4", "-m1=Deflate"}, CoderRefused},
        {"7z ARM, bzip2", {"-t7z", "-m0=ARM", "-m1=BZip2"}, CoderRefused},
        {"7z SPARC, PPMd", {"-t7z", "-m0=SPARC", "-m1=PPMd"}, CoderRefused},
        {"7z PowerPC, stored", {"-t7z", "-m0=PPC", "-m1=Copy"}, CoderRefused},
        {"zip Deflate64", {"-tzip", "-mm=Deflate64"}, CoderRefused},
        {"7z stored, damaged", {"-t7z", "-m0=Copy"}, ChecksumError, 32 + 100},
        {"zip stored, damaged", {"-tzip", "-mm=Copy"}, ChecksumError, 200},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = dir.filePath(QStringLiteral("coder-%1.%2").arg(++number).arg(c.switches.first().mid(2)));
        runTool(sevenZip, QStringList{"a"} + c.switches + QStringList{archive, "data"}, packed);
        if (c.damageAt >= 0) {
            QByteArray bytes = readWholeFile(archive);
            ASSERT_LT(c.damageAt, bytes.size());
            bytes[c.damageAt] = static_cast<char>(bytes.at(c.damageAt) ^ 0x5A);
            test::WriteTestFile(archive, bytes);
        }
        const QString target = dir.filePath(QStringLiteral("coder-target-%1").arg(number));
        QString error;
        QString reason;
        const bool ok = ExtractArchiveFiles(archive, {}, target, true, true, error, nullptr, {}, {}, {}, {}, &reason);
        switch (c.outcome) {
        case Reads:
            EXPECT_TRUE(ok) << error.toStdString() << " " << reason.toStdString();
            EXPECT_EQ(readWholeFile(target + "/data/first.txt"), text);
            EXPECT_EQ(readWholeFile(target + "/data/second.bin"), QByteArray(30'000, 'b'));
            break;
        case CoderRefused:
            EXPECT_FALSE(ok);
            EXPECT_EQ(error, QString::fromLatin1(kArchiveCannotBeOpenedText));
            EXPECT_TRUE(reason.startsWith("\"data/")) << reason.toStdString();
            EXPECT_TRUE(reason.contains("\": a coder this library cannot decode (")) << reason.toStdString();
            EXPECT_TRUE(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                << "nothing is written, not even a folder";
            break;
        case ChecksumError:
            EXPECT_FALSE(ok);
            EXPECT_EQ(error, ArchiveErrorText(VAQ_ERROR_DAMAGED_DATA));
            EXPECT_TRUE(reason.startsWith("\"data/")) << reason.toStdString();
            EXPECT_TRUE(reason.contains("\": a checksum error (")) << reason.toStdString();
            break;
        }
    }
}

// The refusals the documentation gives for archives that are not damaged data: a coder
// this library lacks in a later entry, a damaged 7z header, a 7z behind a program.
TEST_F(ToolMadeArchiveTest, ArchivesThatCannotBeOpenedSaySoAndWhy)
{
    const QString sevenZip = QStandardPaths::findExecutable("7zz");
    if (sevenZip.isEmpty())
        GTEST_SKIP() << "7zz is not installed (Debian package 7zip)";
    const QString packed = dir.filePath("packed");
    test::WriteTestFile(packed + "/data/first.txt", QByteArray("read first\n").repeated(300));
    test::WriteTestFile(packed + "/data/second.bin", QByteArray(30'000, 'b'));
    // The first file with LZMA2, the second added with ARM64 before LZMA2.
    const QString later = dir.filePath("later.7z");
    runTool(sevenZip, {"a", "-t7z", "-m0=LZMA2", later, "data/first.txt"}, packed);
    runTool(sevenZip, {"a", "-t7z", "-m0=ARM64", "-m1=LZMA2", later, "data/second.bin"}, packed);
    // The same with ARM before LZMA, which the reader would decode wrongly: the entry is
    // named, whatever folder of the archive holds it.
    const QString laterChain = dir.filePath("later-chain.7z");
    runTool(sevenZip, {"a", "-t7z", "-m0=LZMA2", laterChain, "data/first.txt"}, packed);
    runTool(sevenZip, {"a", "-t7z", "-m0=ARM", "-m1=LZMA", laterChain, "data/second.bin"}, packed);
    // A plain header (not packed), with a byte of its file list turned over.
    const QString plain = dir.filePath("plain.7z");
    runTool(sevenZip, {"a", "-t7z", "-m0=Copy", "-mhc=off", plain, "data"}, packed);
    QByteArray damaged = readWholeFile(plain);
    damaged[damaged.size() - 30] = static_cast<char>(damaged.at(damaged.size() - 30) ^ 0x5A);
    test::WriteTestFile(dir.filePath("damaged.7z"), damaged);
    // A packed header (as 7zz writes it by default) with a byte of it turned over.
    const QString packedHeader = dir.filePath("packed-header.7z");
    runTool(sevenZip, {"a", "-t7z", "-m0=Copy", packedHeader, "data"}, packed);
    damaged = readWholeFile(packedHeader);
    const qsizetype headerStart = 32 + static_cast<qsizetype>(qFromLittleEndian<quint64>(damaged.constData() + 12));
    const qsizetype packedHeaderAt = headerStart - 20; // within the packed header, before its description
    damaged[packedHeaderAt] = static_cast<char>(damaged.at(packedHeaderAt) ^ 0x5A);
    test::WriteTestFile(dir.filePath("damaged-packed-header.7z"), damaged);
    // What an interrupted copy leaves.
    test::WriteTestFile(dir.filePath("cut.7z"), readWholeFile(plain).left(readWholeFile(plain).size() / 2));
    test::WriteTestFile(dir.filePath("cut-in-signature.7z"), readWholeFile(plain).left(20));
    // Programs with a 7z archive behind them: in the first few hundred kilobytes, and
    // behind a large ELF program (7zz itself, megabytes long), as self-extractors carry it.
    test::WriteTestFile(dir.filePath("program.exe"), QByteArray("MZ") + QByteArray(1000, '\0') + readWholeFile(plain));
    test::WriteTestFile(dir.filePath("self-extractor"), readWholeFile(sevenZip) + readWholeFile(plain));
    ASSERT_GT(QFileInfo(sevenZip).size(), 0x60000) << "the program is larger than the reader's own search";
    // A Windows program larger than the reader's search, and an ELF program padded to a
    // page before its archive.
    test::WriteTestFile(dir.filePath("large-program.exe"), QByteArray("MZ") + QByteArray(400 * 1024, '\0') + readWholeFile(plain));
    test::WriteTestFile(dir.filePath("padded-self-extractor"),
        readWholeFile(sevenZip) + QByteArray(4096 - QFileInfo(sevenZip).size() % 4096, '\0') + readWholeFile(plain));
    // The start header's size of the header damaged to 0: what it declares reads as an
    // empty archive.
    damaged = readWholeFile(plain);
    damaged.replace(20, 8, QByteArray(8, '\0'));
    test::WriteTestFile(dir.filePath("header-size-zero.7z"), damaged);
    const struct {
        const char* archive;
        const char* reason; // how the reason begins
        // A coder the reader lacks altogether shows only when its entry is reached.
        bool firstWritten = false;
    } cases[] = {
        {"later.7z", "\"data/second.bin\": a coder this library cannot decode (Unexpected codec ID: a)", true},
        {"later-chain.7z", "\"data/second.bin\": a coder this library cannot decode (ARM before LZMA)"},
        {"damaged.7z", "the archive's header is damaged ("},
        {"damaged-packed-header.7z", "the archive's header is damaged ("},
        {"cut.7z", "the archive ends before its header: it was cut short after "},
        {"cut-in-signature.7z", "the archive ends before its header: it was cut short after 20 bytes"},
        {"program.exe", "a 7z archive behind a program (a self-extractor) is not read"},
        {"self-extractor", "a 7z archive behind a program (a self-extractor) is not read"},
        {"large-program.exe", "a 7z archive behind a program (a self-extractor) is not read"},
        {"padded-self-extractor", "a 7z archive behind a program (a self-extractor) is not read"},
        {"header-size-zero.7z", "the archive's start header is damaged: its checksum does not match"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        QString error;
        QString reason;
        EXPECT_FALSE(ExtractArchiveFiles(dir.filePath(c.archive), {}, dir.filePath(QString("to-") + c.archive), true, true,
            error, nullptr, {}, {}, {}, {}, &reason));
        EXPECT_EQ(error, QString::fromLatin1(kArchiveCannotBeOpenedText));
        EXPECT_TRUE(reason.startsWith(QString::fromLatin1(c.reason))) << reason.toStdString();
        EXPECT_EQ(ExtractArchive(QFile::encodeName(dir.filePath(c.archive)).constData(), 1,
                      QFile::encodeName(dir.filePath(QString("c-") + c.archive)).constData(), nullptr, 0, nullptr, nullptr,
                      nullptr, nullptr, nullptr),
            0);
        EXPECT_EQ(GetLastArchiveError(0), VAQ_ERROR_CANNOT_OPEN);
        EXPECT_EQ(QFileInfo::exists(dir.filePath(QString("to-") + c.archive + "/data/first.txt")), c.firstWritten);
    }
}

TEST_F(ToolMadeArchiveTest, OnlyAFolderEntryMayNameTheTargetFolder)
{
    // A file named "." has no place to go; the archive is refused whole.
    const QString archive = dir.filePath("dotfile.zip");
    writeArchive(archive, FixtureFormat::Zip, { file("first.txt", "1"), file(".", "payload") });
    const QString target = dir.filePath("dotfile");
    EXPECT_EQ(ExtractArchive(QFile::encodeName(archive).constData(), 1, QFile::encodeName(target).constData(), nullptr,
                  0, nullptr, nullptr, nullptr, nullptr, nullptr),
        0);
    EXPECT_EQ(GetLastArchiveError(0), VAQ_ERROR_UNSAFE_ENTRY);
    EXPECT_TRUE(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

} // namespace
} // namespace tarn::archive::testing
