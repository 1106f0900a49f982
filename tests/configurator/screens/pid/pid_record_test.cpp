/*
 * Tests the fixed-column PID record text. BuildPidRecord assembles a line from the column helpers
 * RecordNumberField, GainColumn, TimeConstantsField and GeneratorNameField. ReadPidRecord parses a
 * line back into gains, time constants and a name, with a result of Applied, Ignored or Broken.
 * AdaptDecimalSeparator rewrites a line's number separators for a locale and leaves the name
 * alone. FirstRecord supplies one known-good field set, which the fault cases copy and then change
 * in one field.
 */
#include "configurator/screens/pid/pid_record.h"

#include <gtest/gtest.h>

namespace tarn::screens::pid {
namespace {

// The built text of this record is exactly 102 characters. Fault cases change a single field of
// it, so only that field can decide their result.
PidRecordFields FirstRecord()
{
    PidRecordFields f;
    f.number = 1;
    f.gains = {QStringLiteral("188"), QStringLiteral("167"), QStringLiteral("59"), QStringLiteral("1")};
    f.tdoText = QStringLiteral("5.00");
    f.texcText = QStringLiteral("0.83");
    f.generatorName = QStringLiteral("G1");
    return f;
}

TEST(PidRecord, LayoutOfAFirstRecord)
{
    // Widths add up to 102: the number takes 6, the gains 10, 11, 11 and 11 right-aligned, then 6
    // blanks, the 13-character time constants, 6 more blanks, and "G1" padded to 28.
    const QString expected = QStringLiteral("  1.  ") + QString(7, u' ') + "188" + QString(8, u' ') + "167" +
                             QString(9, u' ') + "59" + QString(10, u' ') + "1" + QString(6, u' ') +
                             "  {5.00:0.83}" + QString(6, u' ') + "G1" + QString(26, u' ');
    const QString record = BuildPidRecord(FirstRecord());
    EXPECT_EQ(record, expected);
    EXPECT_EQ(record.size(), 102);
}

TEST(PidRecord, ColumnParts)
{
    EXPECT_EQ(RecordNumberField(1), QStringLiteral("  1"));
    EXPECT_EQ(RecordNumberField(12), QStringLiteral(" 12"));
    // The number is right-aligned in three characters; a wider number is kept whole, never cut.
    EXPECT_EQ(RecordNumberField(1234), QStringLiteral("1234"));

    EXPECT_EQ(GainColumn(QString(), 11), QString(11, u' '));
    // The text is trimmed before alignment, so "  59 " ends up as 59 at the right edge of 11
    // characters.
    EXPECT_EQ(GainColumn(QStringLiteral("  59 "), 11), QString(9, u' ') + "59");
    EXPECT_EQ(GainColumn(QStringLiteral("123456"), 10), QStringLiteral("    123456"));
    // Seven characters and more no longer fit: seven blanks and the text.
    EXPECT_EQ(GainColumn(QStringLiteral("1234567"), 10), QString(7, u' ') + "1234567");

    EXPECT_EQ(TimeConstantsField(QStringLiteral("5.00"), QStringLiteral("0.83")), QStringLiteral("  {5.00:0.83}"));
    // A Tdo text without two decimals ("5", "5.0") turns the whole field into 15 blanks. With Tdo
    // "5.00", a Texc of "1" is still printed.
    EXPECT_EQ(TimeConstantsField(QStringLiteral("5"), QStringLiteral("1")), QString(15, u' '));
    EXPECT_EQ(TimeConstantsField(QStringLiteral("5.0"), QStringLiteral("1")), QString(15, u' '));
    EXPECT_EQ(TimeConstantsField(QStringLiteral("5.00"), QStringLiteral("1")), QStringLiteral("  {5.00:1}"));
}

TEST(PidRecord, NamePadding)
{
    struct Case {
        int length;
        int padded;
    };
    // The padded size does not rise with length. Names of 0 to 5 characters pad to 28, 6 to 9 to
    // 18, 10 to 12 to 24, and 13 to 15 to 16. From 16 characters on, the field is at least 18 wide
    // and keeps the whole name.
    const Case cases[] = {{0, 28}, {5, 28}, {6, 18}, {7, 18}, {9, 18},  {10, 24}, {11, 24},
                          {12, 24}, {13, 16}, {14, 16}, {15, 16}, {16, 18}, {17, 18}, {18, 18}, {20, 20}};
    for (const Case& c : cases)
        EXPECT_EQ(GeneratorNameField(QString(c.length, u'n')).size(), c.padded) << c.length;
}

TEST(PidRecord, LongRecordIsCut)
{
    PidRecordFields f = FirstRecord();
    f.generatorName = QString(40, u'x');
    // 74 characters come before the name, so a 40-character name makes 114; the builder cuts the
    // line to 105.
    EXPECT_EQ(BuildPidRecord(f).size(), 105);
}

TEST(PidRecord, ReadsBackWhatWasWritten)
{
    struct Case {
        int number;
        std::array<const char*, 4> gains;
        const char* tdo;
        const char* texc;
        const char* name;
    };
    const Case cases[] = {
        {1, {"188", "167", "59", "1"}, "5.00", "0.83", "G1"},
        {3, {"85", "141", "14", "1"}, "2.00", "0.33", "Generator 7"},
        {99, {"12345", "2000", "0", "4"}, "15.00", "2.50", "Hall B unit 2"},
        {123, {"1.5", "0.25", "0", "2"}, "1.05", "0.02", "a name of twenty chr"},
        {2, {"35", "66", "0", "1"}, "5,00", "0,00", "Main"},
    };
    for (const Case& c : cases) {
        PidRecordFields f;
        f.number = c.number;
        for (int k = 0; k < 4; ++k)
            f.gains[static_cast<std::size_t>(k)] = QString::fromUtf8(c.gains[static_cast<std::size_t>(k)]);
        f.tdoText = QString::fromUtf8(c.tdo);
        f.texcText = QString::fromUtf8(c.texc);
        f.generatorName = QString::fromUtf8(c.name);
        const PidRecordReading r = ReadPidRecord(BuildPidRecord(f), u'.');
        ASSERT_EQ(r.result, PidRecordReading::Result::Applied) << c.name;
        EXPECT_EQ(r.kp, f.gains[0]);
        EXPECT_EQ(r.ki, f.gains[1]);
        EXPECT_EQ(r.kd, f.gains[2]);
        // kg comes back as an integer, while kp, ki and kd come back as the text that was written.
        EXPECT_EQ(r.kg, f.gains[3].toInt());
        EXPECT_EQ(r.tdoText, f.tdoText);
        EXPECT_EQ(r.texcText, f.texcText);
        EXPECT_EQ(r.generatorName, f.generatorName);
    }
}

// Ignored means the line is not taken as a record at all, and Broken means a record that could not
// be read through. gainsRead says whether kd was filled before reading stopped. The last check
// requires a name only on Applied.
TEST(PidRecord, ReadingFaults)
{
    using Result = PidRecordReading::Result;
    struct Case {
        const char* name;
        QString record;
        Result result;
        bool gainsRead;
    };
    const QString good = BuildPidRecord(FirstRecord());
    QString noOpening = good;
    // With '{' blanked, the closing brace has no opening one, and no gains are reported as read.
    noOpening.replace(u'{', u' ');
    QString noColon = good;
    // With ':' blanked, the gains are still read before the time constants fail.
    noColon.replace(u':', u' ');
    PidRecordFields twoGains = FirstRecord();
    // A first gain of 14 characters overruns its column, and only two gains follow.
    twoGains.gains = {QStringLiteral("12345678901234"), QStringLiteral("765"), QString(), QString()};
    PidRecordFields shortGains = FirstRecord();
    shortGains.gains = {QStringLiteral("188"), QStringLiteral("167"), QString(), QString()};
    PidRecordFields noBraces = FirstRecord();
    // A Tdo of "5" makes TimeConstantsField all blanks, so the built line has no braces.
    noBraces.tdoText = QStringLiteral("5");
    noBraces.texcText = QStringLiteral("1");
    const Case cases[] = {
        {"Heading", QStringLiteral("PID Parameter List"), Result::Ignored, false},
        {"Empty", QString(), Result::Ignored, false},
        {"ClosingWithoutOpening", noOpening, Result::Broken, false},
        {"TimeConstantsWithoutColon", noColon, Result::Broken, true},
        {"OnlyBraces", QStringLiteral("{}"), Result::Broken, false},
        {"FewerThanThreeGains", BuildPidRecord(twoGains), Result::Broken, false},
        {"GainsShorterThanARecord", BuildPidRecord(shortGains), Result::Ignored, false},
        // Without time constants the record has nothing after the gains to read from.
        {"NoTimeConstants", BuildPidRecord(noBraces), Result::Broken, true},
    };
    for (const Case& c : cases) {
        const PidRecordReading r = ReadPidRecord(c.record, u'.');
        EXPECT_EQ(r.result, c.result) << c.name;
        EXPECT_EQ(r.kd.has_value(), c.gainsRead) << c.name;
        EXPECT_FALSE(r.generatorName && c.result != Result::Applied) << c.name;
    }
}

TEST(PidRecord, OverlongLineKeepsTimeConstantsAtItsEnd)
{
    // Gains start the line, then 60 blanks, and the time constants end it with no braces.
    const QString line = QStringLiteral("  4.         188        167         59          1") + QString(60, u' ') +
                         QStringLiteral("5.00:0.83");
    ASSERT_GT(line.size(), 105);
    const PidRecordReading r = ReadPidRecord(line, u'.');
    ASSERT_EQ(r.result, PidRecordReading::Result::Applied);
    // The test expects kg to be 0 and no name, even though a 1 stands in the fourth gain column.
    EXPECT_EQ(r.kg, 0);
    EXPECT_EQ(r.tdoText, QStringLiteral("5.00"));
    EXPECT_EQ(r.texcText, QStringLiteral("0.83"));
    EXPECT_FALSE(r.generatorName.has_value());
}

TEST(AdaptDecimalSeparator, ConvertsNumbersButNeverTheName)
{
    struct Case {
        const char* name;
        QString line;
        QChar separator;
        QString adapted;
    };
    // Numbers sit in the gains and braces, and "Gen 1,5 MW" is the name that must keep its own
    // separator.
    const QString commaRecord = QStringLiteral("  1.      1,5    167     59      1        {5,00:0,83}      Gen 1,5 MW");
    const QString pointRecord = QStringLiteral("  1.      1.5    167     59      1        {5.00:0.83}      Gen 1.5 MW");
    // With no braces, the name "Set 2,5" is told apart only by the 40-blank gap before it, and it
    // keeps its comma.
    const QString noBraces = QStringLiteral("  2.      1,5    167") + QString(40, u' ') + QStringLiteral("Set 2,5");
    const Case cases[] = {
        {"CommaToPoint", commaRecord, u'.',
         QStringLiteral("  1.      1.5    167     59      1        {5.00:0.83}      Gen 1,5 MW")},
        // The point after the record number turns into a comma as well.
        {"PointToComma", pointRecord, u',',
         QStringLiteral("  1,      1,5    167     59      1        {5,00:0,83}      Gen 1.5 MW")},
        {"AlreadyLocal", pointRecord, u'.', pointRecord},
        {"NoBracesNameAfterGap", noBraces, u'.',
         QStringLiteral("  2.      1.5    167") + QString(40, u' ') + QStringLiteral("Set 2,5")},
        {"NoName", QStringLiteral("  3,  1,5"), u'.', QStringLiteral("  3.  1.5")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdaptDecimalSeparator(c.line, c.separator), c.adapted) << c.name;
}

} // namespace
} // namespace tarn::screens::pid
