/*
 * Checks the record of installed files, keyed by Windows path. A lookup matches paths in any case,
 * using each letter's lower-case form, including letters beyond ASCII. Storing a path again in
 * another case replaces the earlier line and keeps the newer spelling. Lines are written as path,
 * size, a number and a package code, separated by tabs, and reading them back drops any line that
 * does not fit that form.
 */
#include "platform/installer/installed_file_record.h"

#include <gtest/gtest.h>

namespace tarn::installer {
namespace {

InstalledFileState stateOf(qint64 size)
{
    // Only the size varies between calls, so the size alone shows which state the record holds.
    return InstalledFileState{size, 1000, QStringLiteral("{PACKAGE}")};
}

TEST(InstalledFileRecord, AFileIsFoundByItsPathInAnyCaseAndKeepsTheCaseLastRecorded)
{
    struct Case {
        const char16_t* recorded;
        const char16_t* asked;
        bool found;
    };
    const Case cases[] = {
        {u"C:\\Program Files\\App\\Data.TXT", u"c:\\program files\\app\\data.txt", true},
        {u"C:\\Program Files\\App\\Data.TXT", u"C:\\PROGRAM FILES\\APP\\DATA.TXT", true},
        {u"C:\\Program Files\\App\\Data.TXT", u"C:\\Program Files\\App\\Data.TX", false},
        {u"C:\\Program Files\\App\\Data.TXT", u"C:\\Program Files\\App_Data.TXT", false},
        // Beyond ASCII the letters' own lower-case forms count.
        {u"C:\\Böcker\\ÄRLIG.txt", u"c:\\BÖCKER\\ärlig.TXT", true},
        {u"C:\\Böcker\\ÄRLIG.txt", u"c:\\bocker\\arlig.txt", false},
        // The Kelvin sign's lower-case form is the letter k.
        {u"C:\\\u212A.txt", u"c:\\k.txt", true},
    };
    for (const Case& c : cases) {
        InstalledFileRecord record;
        // A record starts empty here, so each case stands alone.
        record.set(QString::fromUtf16(c.recorded), stateOf(7));
        const std::optional<InstalledFileState> found = record.find(QString::fromUtf16(c.asked));
        EXPECT_EQ(found.has_value(), c.found) << QString::fromUtf16(c.asked).toStdString();
        if (!c.found)
            continue;
        EXPECT_EQ(found->size, 7);
        // Recorded again in the other case: one line, in the case last recorded.
        record.set(QString::fromUtf16(c.asked), stateOf(9));
        // One line after two set calls proves the second replaced the first and did not add to it.
        EXPECT_EQ(record.lines(), QStringList{QString::fromUtf16(c.asked) + QStringLiteral("\t9\t1000\t{PACKAGE}")});
    }
}

TEST(InstalledFileRecord, ItsLinesAreReadBackAsWrittenAndUnreadableLinesLeftOut)
{
    // In the order of their texts.
    const QStringList lines = {
        QStringLiteral("C:\\App\\B.txt\t0\t5\t{P2}"),
        QStringLiteral("C:\\App\\a.txt\t12\t1700000000123456789\t{P1}"),
    };
    // The dropped lines are a size that is not a number, an empty path, a missing fourth field, an
    // extra trailing tab and an empty middle field. "B.txt" sorts before "a.txt" because
    // upper-case B comes before lower-case a, so the order is not folded by case. The 19-digit
    // number shows the third field round-trips at full 64-bit size.
    EXPECT_EQ(InstalledFileRecord::fromLines(lines + QStringList{QStringLiteral("C:\\App\\c.txt\tx\t5\t{P}"),
                                                                 QStringLiteral("\t1\t5\t{P}"),
                                                                 QStringLiteral("C:\\App\\d.txt\t1\t5"),
                                                                 QStringLiteral("C:\\App\\e.txt\t1\t5\t{P}\t"),
                                                                 QStringLiteral("C:\\App\\f.txt\t1\t\t{P}")})
                  .lines(),
              lines);
}

} // namespace
} // namespace tarn::installer
