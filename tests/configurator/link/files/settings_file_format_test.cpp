// The settings file's bytes: the exact layout, the version rules and the whole-file check
// that keeps a broken file away from the model.
#include "configurator/link/files/settings_file_format.h"
#include "tests/configurator/link/files/support/settings_compare.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

using namespace tarn::link;
using tarn::link::test::DistinctSettings;
using tarn::link::test::ItemsOf;

namespace {

const BuildVersion Build{QStringLiteral("1"), QStringLiteral("06"), QStringLiteral("04"), QStringLiteral("03")};

// A fresh model holding only what ApplyDefaultSettings sets, made anew for each caller so that no
// case sees another's edits.
UnitSettings Defaults()
{
    UnitSettings s;
    ApplyDefaultSettings(s);
    return s;
}

// Every line, the last one included, ends in CRLF, so split leaves one empty string after the
// trailer, and removeLast drops it: a 124-line file gives 124 entries. Latin-1 maps each byte to
// one character, so no byte is lost or merged.
QStringList LinesOf(const QByteArray& bytes)
{
    QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
}

// Puts `end` after each line, the last one included; passing "\n" builds the LF-only files the
// reader must also take.
QByteArray Join(const QStringList& lines, const char* end = "\r\n")
{
    QByteArray out;
    for (const QString& line : lines)
        out += line.toLatin1() + end;
    return out;
}

// The golden file is found under TARN_SOURCE_DIR, and the open is asserted so that a missing file
// stops the test and names its path instead of comparing against nothing.
TEST(SettingsFileFormat, TheDefaultsGiveTheGoldenFileByteForByte)
{
    QFile golden(qEnvironmentVariable("TARN_SOURCE_DIR") +
                 QStringLiteral("/tests/configurator/link/files/data/defaults.tarn"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
    EXPECT_EQ(FormatSettingsFile(Defaults(), Build), golden.readAll());
}

TEST(SettingsFileFormat, EveryLineEndsInCrLfAndTheLayoutIsFixed)
{
    const QByteArray bytes = FormatSettingsFile(DistinctSettings(), Build);
    // Two equal counts mean there is no bare LF anywhere, and matching the line count means
    // exactly one CRLF per line.
    EXPECT_EQ(bytes.count("\r\n"), SettingsFileLineCount);
    EXPECT_EQ(bytes.count('\n'), SettingsFileLineCount);
    const QStringList lines = LinesOf(bytes);
    ASSERT_EQ(lines.size(), SettingsFileLineCount);
    const QList<QPair<int, QString>> fixed{
        {1, "\"1.06.04.03.02\""}, {2, "\"cnf\""},  {21, "\"sys\""},  {40, "\"set\""},
        {58, "\"cnt\""},          {75, "\"lim\""}, {84, "\"reg\""},  {97, "\"prt\""},
        {114, "\"vpf\""},         {124, "\"============= All settings were saved ===============\""},
        {13, "4150"},             {7, "-777"},     {20, "123456789"}, {42, "1312.5"},
        {46, "0.25"},             {50, "-12.75"},  {43, "1010.125"}, {93, "-2109382"},
    };
    for (const auto& [line, text] : fixed)
        EXPECT_EQ(lines[line - 1], text) << "line " << line;
}

TEST(SettingsFileFormat, AWrittenFileReadsBackExceptTheFixedSetItemsAndCnt3)
{
    // Both branches run: a written cnt 3 of 100 comes back as 200, while 300 comes back unchanged.
    for (const bool cnt3Is100 : {false, true}) {
        UnitSettings written = DistinctSettings();
        written.CntValues[2] = cnt3Is100 ? 100 : 300;
        written.SetValues[6] = 55; // set 7, fixed at 0 by the reader
        UnitSettings start;        // all zero: every group must come from the file
        const SettingsFileCheck check = CheckSettingsFile(FormatSettingsFile(written, Build), start, Build);
        ASSERT_EQ(check.verdict, SettingsFileVerdict::Accepted) << check.problem.toStdString();

        UnitSettings expected = written;
        expected.CntValues[2] = cnt3Is100 ? 200 : 300;
        // The reader gives these set items fixed values, so the expected model takes those values
        // instead of the written ones; item numbers are 1-based, hence item - 1.
        for (const auto& [item, value] : {std::pair{7, 0.0}, {8, 300.0}, {11, -1000.0}, {12, 1000.0}, {15, -600.0}, {16, 600.0}})
            expected.SetValues[std::size_t(item - 1)] = value;
        expected.CalibValues = start.CalibValues; // never in a file
        // Comparing ItemsOf lists instead of whole structs makes a failure name the group and item
        // that differ, and the 17 significant digits keep fractions such as 1010.125 exact.
        EXPECT_EQ(ItemsOf(check.settings), ItemsOf(expected));
    }
}

TEST(SettingsFileFormat, TheVersionLineDecidesWhichFilesAreRead)
{
    struct Case {
        const char* version;
        BuildVersion program;
        SettingsFileVerdict verdict;
    };
    const BuildVersion v106 = Build;
    const BuildVersion v101{"1", "01", "00", "03"};
    const BuildVersion v102{"1", "02", "07", "03"};
    // From these cases: the major number must match, and a minor below 03 is refused unless it is
    // the reading build's own version. The layout field 03 gives NewerLayout even with an all-zero
    // version, quotes are optional, and an empty version string is WrongVersion.
    const QList<Case> cases{
        {"\"1.03.00.03.02\"", v106, SettingsFileVerdict::Accepted},
        {"\"1.06.04.03.02\"", v106, SettingsFileVerdict::Accepted},
        {"\"2.00.00.03.02\"", v106, SettingsFileVerdict::WrongVersion},
        {"\"1.02.00.03.02\"", v106, SettingsFileVerdict::WrongVersion},
        // A build always reads its own files, whatever its minor version.
        {"\"1.02.07.03.02\"", v102, SettingsFileVerdict::Accepted},
        {"\"1.01.00.03.02\"", v101, SettingsFileVerdict::Accepted},
        {"\"1.01.00.03.02\"", v106, SettingsFileVerdict::WrongVersion},
        // Nine characters or fewer carry no layout number.
        {"\"1.03.00\"", v106, SettingsFileVerdict::Accepted},
        {"1.03.00.03.02", v106, SettingsFileVerdict::Accepted},
        {"\"1.06.04.03.03\"", v106, SettingsFileVerdict::NewerLayout},
        {"\"0.00.00.00.03\"", v106, SettingsFileVerdict::NewerLayout},
        {"\"\"", v106, SettingsFileVerdict::WrongVersion},
    };
    const QStringList body = LinesOf(FormatSettingsFile(Defaults(), Build));
    for (const Case& c : cases) {
        QStringList lines = body;
        lines[0] = QString::fromLatin1(c.version);
        const SettingsFileCheck check = CheckSettingsFile(Join(lines), Defaults(), c.program);
        EXPECT_EQ(check.verdict, c.verdict) << c.version << " read by " << c.program[0].toStdString() << "."
                                            << c.program[1].toStdString();
    }
    // An empty file has no version line, and it is judged WrongVersion, not Damaged.
    EXPECT_EQ(CheckSettingsFile(QByteArray(), Defaults(), Build).verdict, SettingsFileVerdict::WrongVersion);
}

TEST(SettingsFileFormat, ABrokenFileIsRefusedWithTheLineAtFault)
{
    const QStringList good = LinesOf(FormatSettingsFile(DistinctSettings(), Build));
    struct Case {
        const char* name;
        std::function<QByteArray()> bytes;
        const char* problem; // part of the explanation
    };
    // The outer lambda returns a generator that copies line and text but refers to good; this
    // holds because every case runs inside this test while good is alive.
    const auto edited = [&](int line, const QString& text) {
        return [&good, line, text] {
            QStringList lines = good;
            lines[line - 1] = text;
            return Join(lines);
        };
    };
    const QList<Case> cases{
        {"truncated after the sys group", [&] { return Join(good.mid(0, 39)); }, "39 lines"},
        {"trailer missing", [&] { return Join(good.mid(0, 123)); }, "123 lines"},
        {"cut in the middle of a line", [&] { return Join(good).left(300); }, "lines instead of 124"},
        {"cut inside the trailer", [&] { return Join(good).chopped(12); }, "line 124"},
        {"one line too many", [&] { return Join(good + QStringList{"0"}); }, "125 lines"},
        {"letters in a number", edited(13, "41x0"), "line 13"},
        {"a fraction in a whole-number group", edited(13, "4150.5"), "line 13"},
        {"a number in quotes", edited(13, "\"4150\""), "line 13"},
        {"two values on a line", edited(13, "4150,12"), "line 13"},
        {"an empty value line", edited(60, ""), "line 60"},
        {"a number past 32 bits", edited(20, "2147483648"), "line 20"},
        {"cnf 11 above its range", edited(13, "6001"), "line 13: cnf item 11 is 6001, outside 950 to 6000"},
        {"set 2 below its range", edited(42, "949.5"), "set item 2"},
        {"prt 12 below its range", edited(109, "104"), "prt item 12"},
        {"sys name in capitals", edited(21, "\"SYS\""), "line 21 should name the group \"sys\""},
        {"groups swapped", edited(75, "\"reg\""), "line 75"},
        {"a garbled closing line", edited(124, "\"== All settings ==\""), "line 124"},
        {"binary noise", [] { return QByteArray("\"1.06.04.03.02\"\r\n\x01\x02\xff\r\n", 20); }, "lines instead"},
    };
    // Only the verdict and a fragment of the explanation are checked, so the wording around the
    // named line or count may change.
    for (const Case& c : cases) {
        const UnitSettings before = Defaults();
        const SettingsFileCheck check = CheckSettingsFile(c.bytes(), before, Build);
        EXPECT_EQ(check.verdict, SettingsFileVerdict::Damaged) << c.name;
        EXPECT_TRUE(check.problem.contains(QString::fromLatin1(c.problem)))
            << c.name << ": " << check.problem.toStdString();
    }
}

// Other writers' habits must still be accepted: LF endings, no end after the trailer, numbers
// without a leading zero and blanks around a number.
TEST(SettingsFileFormat, TheReaderTakesWhatOtherWritersMayHaveWritten)
{
    const QStringList good = LinesOf(FormatSettingsFile(DistinctSettings(), Build));
    struct Case {
        const char* name;
        QByteArray bytes;
        int setItem;
        double value;
    };
    QStringList noLeadingZero = good;
    noLeadingZero[45] = QStringLiteral(".25");
    QStringList negativeNoZero = good;
    negativeNoZero[49] = QStringLiteral("-.75");
    QStringList blanks = good;
    blanks[41] = QStringLiteral("  1312.5  ");
    const QList<Case> cases{
        {"LF line ends", Join(good, "\n"), 2, 1312.5},
        {"no line end after the last line", Join(good).chopped(2), 2, 1312.5},
        {"no zero before the point", Join(noLeadingZero), 6, 0.25},
        {"negative without a zero", Join(negativeNoZero), 10, -0.75},
        {"blanks around a number", Join(blanks), 2, 1312.5},
    };
    for (const Case& c : cases) {
        const SettingsFileCheck check = CheckSettingsFile(c.bytes, Defaults(), Build);
        ASSERT_EQ(check.verdict, SettingsFileVerdict::Accepted) << c.name << ": " << check.problem.toStdString();
        EXPECT_EQ(check.settings.SetValues[std::size_t(c.setItem - 1)], c.value) << c.name;
    }
}

// From the cases: a quoted item is the text between the quotes, commas included, and anything
// after the closing quote is dropped. An unclosed quote takes the rest of the line. Unquoted text
// stops at a comma, and leading blanks are skipped.
TEST(SettingsFileFormat, ItemsAreCutAsTheReaderTakesThem)
{
    struct Case {
        const char* line;
        const char* text;
        bool quoted;
    };
    const QList<Case> cases{
        {"\"cnf\"", "cnf", true},          {"  \"a,b\" tail", "a,b", true}, {"12,13", "12", false},
        {"   -5", "-5", false},            {"\"open", "open", true},        {"", "", false},
    };
    for (const Case& c : cases) {
        const FileItem item = ReadFileItem(QString::fromLatin1(c.line));
        EXPECT_EQ(item.text, QString::fromLatin1(c.text)) << c.line;
        EXPECT_EQ(item.quoted, c.quoted) << c.line;
    }
}

} // namespace
