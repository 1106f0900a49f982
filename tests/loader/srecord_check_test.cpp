// The firmware file check: what is refused before the unit is touched.
#include "loader/srecord_check.h"
#include "tests/loader/loader_test_support.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace tarn::loader;
using tarn::loader::test::sRecord;
using tarn::loader::test::sRecordImage;

namespace {

// One table row: the content, whether the check must accept it, and a piece of text that a refusal
// reason must contain, compared without regard to case.
struct Case {
    const char* name;
    QByteArray content;
    bool ok;
    const char* errorPart;   // a piece of the reason when refused
};

QByteArray withBadChecksum()
{
    QByteArray line = sRecord('1', 0x1000, "abcd");
    // Changes the last hex digit of the checksum: '0' becomes '1' and any other digit becomes '0',
    // so the digit always changes and the sum no longer matches.
    line[line.size() - 1] = line.back() == '0' ? '1' : '0';
    return sRecord('0', 0, "h") + "\n" + line + "\n" + sRecord('9', 0, {}) + "\n";
}

// Adds delta to the two-digit byte count that follows the "S1" type. The count is written back as
// two upper-case hex digits, so a count of 07 with delta +1 becomes 08. No header record is
// written, so the only fault is the count.
QByteArray withCount(int delta)
{
    QByteArray line = sRecord('1', 0x1000, "abcd");
    const int count = QByteArray::fromHex(line.mid(2, 2)).at(0) + delta;
    line.replace(2, 2, QByteArray::number(count, 16).rightJustified(2, '0').toUpper());
    return line + "\n" + sRecord('9', 0, {}) + "\n";
}

std::vector<Case> cases()
{
    // The shared data line and end record are reused by the rows below. For example, "odd digit
    // count" drops the newline and appends one extra "0", and "not hex" puts a 'G' at character 6.
    const QByteArray end = sRecord('9', 0, {}) + "\n";
    const QByteArray data = sRecord('1', 0x2000, "0123456789") + "\n";
    return {
        {"image with LF", sRecordImage(5), true, ""},
        {"image with CR LF", sRecordImage(5, "\r\n"), true, ""},
        {"no final line end", sRecordImage(2).chopped(1), true, ""},
        {"lower-case hex", data.toLower().replace("s1", "S1") + end, true, ""},
        {"lower-case type letters", sRecordImage(3).toLower(), true, ""},
        {"blank lines after the end (LF)", sRecordImage(2) + "\n\n", true, ""},
        {"blank lines after the end (CR LF)", sRecordImage(2, "\r\n") + "\r\n\r\n", true, ""},
        {"blanks after the end", sRecordImage(2) + "  \t\n", true, ""},
        {"S2 and S8", sRecord('2', 0x12345, "xyz") + "\n" + sRecord('8', 0x12345, {}) + "\n", true, ""},
        {"S3, S5 and S7", sRecord('3', 0x1234567, "xyz") + "\n" + sRecord('5', 1, {}) + "\n" +
                             sRecord('7', 0x1234567, {}) + "\n", true, ""},
        {"empty file", "", false, "empty"},
        {"only a line end", "\n", false, "empty"},
        {"no end record (cut short)", sRecordImage(3).left(sRecordImage(3).lastIndexOf("S9")), false, "no end record"},
        {"only header and end", sRecord('0', 0, "h") + "\n" + end, false, "no data"},
        {"wrong checksum", withBadChecksum(), false, "checksum"},
        {"count too large", withCount(+1), false, "count"},
        {"count too small", withCount(-1), false, "count"},
        {"odd digit count", data.chopped(1) + "0\n" + end, false, "odd"},
        {"not hex", QByteArray(data).replace(6, 1, "G") + end, false, "hex"},
        {"unknown type S4", "S4030000FC\n" + end, false, "type"},
        {"not a record", "hello world\n" + end, false, "not an S-record"},
        {"blank line inside", data + "\n" + end, false, "empty"},
        {"records after the end", data + end + data, false, "after the end"},
        {"record after a blank line after the end", data + end + "\n" + data, false, "after the end"},
        {"too short", "S1\n" + end, false, "not an S-record"},
        {"count below the address", "S10200FD\n" + end, false, "too short"},
        {"line of 600 digits", "S1" + QByteArray(600, '0') + "\n" + end, false, "too long"},
    };
}

} // namespace

TEST(SRecordCheck, AcceptsSoundImagesAndRefusesBrokenOnes)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const SRecordImage image = checkSRecordImage(c.content);
        EXPECT_EQ(image.ok, c.ok) << image.error.toStdString();
        if (c.ok) {
            EXPECT_TRUE(image.error.isEmpty());
            // For an accepted image, byteCount equals the size of the raw content, so line ends
            // and blank lines after the end are counted too.
            EXPECT_EQ(image.byteCount, c.content.size());
        } else {
            EXPECT_TRUE(image.error.contains(QLatin1String(c.errorPart), Qt::CaseInsensitive))
                << image.error.toStdString();
            // A refused image keeps no records, whatever line the fault was found on.
            EXPECT_TRUE(image.lines.isEmpty());
        }
    }
}

TEST(SRecordCheck, KeepsEveryRecordWithoutItsLineEnd)
{
    const SRecordImage image = checkSRecordImage(sRecordImage(3, "\r\n"));
    ASSERT_TRUE(image.ok);
    // The assertions that follow show that this image has five records, the first an S0 and the
    // last an S9.
    ASSERT_EQ(image.lines.size(), 5);
    EXPECT_TRUE(image.lines.front().startsWith("S0"));
    EXPECT_TRUE(image.lines.back().startsWith("S9"));
    for (const QByteArray& line : image.lines)
        EXPECT_FALSE(line.contains('\r') || line.contains('\n'));
}

TEST(SRecordCheck, KeepsRecordsAsTheyStandAndDropsBlankLinesAfterTheEnd)
{
    const QByteArray records = sRecordImage(2, "\r\n").toLower();
    const SRecordImage image = checkSRecordImage(records + "\r\n\n");
    ASSERT_TRUE(image.ok) << image.error.toStdString();
    ASSERT_EQ(image.lines.size(), 4);
    // Joining the kept lines with CR LF gives back the lower-case input byte for byte. The check
    // therefore does not change case, and it keeps neither the trailing "\r\n\n" nor any line-end
    // character.
    EXPECT_EQ(image.lines.join("\r\n") + "\r\n", records);
}

TEST(SRecordCheck, NamesTheFaultyLine)
{
    QByteArray content = sRecordImage(4);
    const int third = content.indexOf("S1", content.indexOf("S1", content.indexOf("S1") + 1) + 1);
    // Toggles one hex digit between 'F' and 'E', so the character always changes and the checksum
    // no longer matches.
    content[third + 5] = content[third + 5] == 'F' ? 'E' : 'F';
    const SRecordImage image = checkSRecordImage(content);
    EXPECT_FALSE(image.ok);
    EXPECT_TRUE(image.error.startsWith(QLatin1String("Line 4:"))) << image.error.toStdString();
}

TEST(SRecordCheck, MissingFileIsRefused)
{
    tarn::loader::test::TempRoot root;
    // nothing.S19 is never created, so this read must fail with a reason.
    const SRecordImage missing = readSRecordFile(root.file("nothing.S19"));
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.error.contains(QLatin1String("cannot be read")));

    QFile file(root.file("fw.S19"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(sRecordImage(2));
    file.close();
    EXPECT_TRUE(readSRecordFile(file.fileName()).ok);
}
