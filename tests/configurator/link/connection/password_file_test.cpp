/*
 * Checks the password-file functions by round trip and by refusal. Typed passwords are turned into
 * their eight-character stored form, and back into the text a logon must match. That form is
 * encoded into the eight-line installed layout and parsed back. Hashed layouts are built from a
 * password, an iteration count and a salt, then matched against entries or compared with fixed
 * derivation bytes. Damaged files of each kind must be refused by ParsePasswordFile with a
 * non-empty reason.
 */
#include "configurator/link/connection/password_file.h"

#include <QList>

#include <gtest/gtest.h>

using namespace tarn::link;

namespace {

// One row: the text as typed, the eight-character form StoredPasswordForm must give for it, and
// what EffectivePassword then returns from that form.
struct FormCase {
    const char* typed;
    const char* storedForm;
    const char* effective;
};

class StoredFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(StoredFormTest, BuildsTheEightCharacterFormAndWhatALogonMustType)
{
    const FormCase& c = GetParam();
    // The two steps are checked as a chain, so "abc" goes to "ABC*****" and back to "ABC": the
    // filling stars are dropped and the letters stay upper-cased.
    EXPECT_EQ(StoredPasswordForm(QString::fromLatin1(c.typed)), QString::fromLatin1(c.storedForm));
    EXPECT_EQ(EffectivePassword(QString::fromLatin1(c.storedForm)), QString::fromLatin1(c.effective));
}

// A password of exactly eight characters keeps its letter case in the stored form, but
// EffectivePassword still hands it back upper-cased.
INSTANTIATE_TEST_SUITE_P(Table, StoredFormTest,
                         ::testing::Values(FormCase{"abc", "ABC*****", "ABC"},          // short: upper-cased, filled
                                           FormCase{"abcdEFGH", "abcdEFGH", "ABCDEFGH"}, // exactly 8: as typed
                                           FormCase{"abcdefghij", "abcdefgh", "ABCDEFGH"}, // long: cut
                                           FormCase{"", "********", ""},                // empty password
                                           FormCase{"  ab ", "AB******", "AB"}));       // trimmed first

class InstalledLayoutTest : public ::testing::TestWithParam<const char*> {};

TEST_P(InstalledLayoutTest, ReadsBackWhatWasWrittenWithoutTheFilling)
{
    const QString form = QString::fromLatin1(GetParam());
    const QByteArray bytes = EncodeInstalledLayout(form);
    // Eight CRLF pairs means that each of the eight lines ends with CRLF, the last one included.
    EXPECT_EQ(bytes.count("\r\n"), 8);
    QString error;
    const std::optional<StoredPassword> stored = ParsePasswordFile(bytes, &error);
    ASSERT_TRUE(stored) << error.toStdString();
    EXPECT_EQ(stored->form, StoredPassword::Form::Installed);
    // The parsed installed text is the form without its '*' filling, so "QZM*****" must read back
    // as "QZM" and "********" as an empty string.
    QString expected = form;
    expected.remove(QLatin1Char('*'));
    EXPECT_EQ(stored->installed, expected);
    // The carried characters are scattered, never the password in one piece.
    if (expected.size() > 1) {
        EXPECT_FALSE(bytes.contains(expected.toLatin1()));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, InstalledLayoutTest,
                         ::testing::Values("QZM*****", "Ab3dEf7h", "********", "x-y_z!~*"));

TEST(InstalledLayout, LinesHaveOneLengthAndNoCommaQuoteOrBlank)
{
    const QByteArray bytes = EncodeInstalledLayout(QStringLiteral("QZM*****"));
    // Splitting on LF leaves the CR at the end of each of the eight pieces, so the size comparison
    // covers whole lines including that CR.
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 9); // eight lines and nothing behind the last
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(lines[i].size(), lines[0].size());
        EXPECT_FALSE(lines[i].contains(',') || lines[i].contains('"') || lines[i].contains(' '));
    }
}

// A named damaged file; the lambda given to INSTANTIATE_TEST_SUITE_P turns the name into the
// generated test's suffix.
struct DamagedCase {
    const char* name;
    QByteArray bytes;
};

QByteArray installed()
{
    return EncodeInstalledLayout(QStringLiteral("QZM*****"));
}

QByteArray hashed()
{
    // A hashed layout at the lowest accepted iteration count with a fixed salt, so that plain text
    // replacement can edit known fields.
    return EncodeHashedLayout(QStringLiteral("QZM"), PasswordHashMinIterations, QByteArray(16, 'S'));
}

// Takes the bytes by value, so the edit works on a copy and the caller's layout is left intact.
QByteArray replaced(QByteArray bytes, const QByteArray& from, const QByteArray& to)
{
    return bytes.replace(from, to);
}

class DamagedFileTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedFileTest, IsRefusedWithAReason)
{
    QString error;
    EXPECT_FALSE(ParsePasswordFile(GetParam().bytes, &error));
    // A refusal without a reason fails here, so every failing parse path must fill error.
    EXPECT_FALSE(error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedFileTest,
    ::testing::Values(
        DamagedCase{"empty", QByteArray()},
        DamagedCase{"seven_lines", installed().left(installed().lastIndexOf("\r\n", installed().size() - 3) + 2)},
        DamagedCase{"nine_lines", installed() + installed().left(18)},
        DamagedCase{"lf_only", replaced(installed(), "\r\n", "\n")},
        DamagedCase{"unended_last_line", installed().chopped(2)},
        DamagedCase{"filler_changed", replaced(installed(), "A*", "Z*")},
        DamagedCase{"control_character_carried", EncodeInstalledLayout(QString(QChar(0x07)) + "QZM****")},
        DamagedCase{"huge", QByteArray(100000, '*')},
        DamagedCase{"hash_iterations_too_low", replaced(hashed(), "Iterations=1000", "Iterations=999")},
        DamagedCase{"hash_iterations_too_high", replaced(hashed(), "Iterations=1000", "Iterations=999999999")},
        DamagedCase{"hash_iterations_leading_zero", replaced(hashed(), "Iterations=1000", "Iterations=01000")},
        DamagedCase{"hash_short", replaced(hashed(), "Hash=", "Hash=00")},
        DamagedCase{"hash_upper_hex", replaced(hashed(), "Salt=53", "Salt=5A")},
        DamagedCase{"hash_extra_line", hashed() + "Note=x\r\n"},
        DamagedCase{"hash_unknown_scheme", replaced(hashed(), "PBKDF2-SHA256", "MD5")}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

TEST(HashedLayout, MatchesOnlyThePasswordAndHoldsNoTraceOfIt)
{
    const QByteArray bytes = EncodeHashedLayout(QStringLiteral("SECRET9"), PasswordHashMinIterations,
                                                QByteArray::fromHex("00112233445566778899aabbccddeeff"));
    // Upper-casing the whole file first also catches the password if it appeared in lower case.
    EXPECT_FALSE(bytes.toUpper().contains("SECRET9"));
    const std::optional<StoredPassword> stored = ParsePasswordFile(bytes);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->form, StoredPassword::Form::Hashed);
    EXPECT_EQ(stored->iterations, PasswordHashMinIterations);
    EXPECT_TRUE(stored->Matches(QStringLiteral("SECRET9")));
    // Both a prefix and an extension of the password must fail, so Matches has to compare the
    // whole text.
    EXPECT_FALSE(stored->Matches(QStringLiteral("SECRET")));
    EXPECT_FALSE(stored->Matches(QStringLiteral("SECRET9X")));
    // An empty entry must not match a stored password that is not empty.
    EXPECT_FALSE(stored->Matches(QString()));
}

TEST(HashedLayout, TheSaltChangesTheHash)
{
    const QByteArray a = EncodeHashedLayout(QStringLiteral("QZM"), PasswordHashMinIterations, QByteArray(16, 'a'));
    const QByteArray b = EncodeHashedLayout(QStringLiteral("QZM"), PasswordHashMinIterations, QByteArray(16, 'b'));
    // Only the part from "Hash=" onward is compared, since the Salt lines of the two files differ
    // anyway.
    EXPECT_NE(a.mid(a.indexOf("Hash=")), b.mid(b.indexOf("Hash=")));
}

// A derivation row; the salt is passed on as raw bytes, and the expected value is the lower-case
// hex text that the file's last line must carry.
struct DerivationCase {
    QByteArray password; // UTF-8
    const char* salt;
    int iterations;
    const char* hash; // PBKDF2-HMAC-SHA256's first 32 bytes
};

class HashedLayoutDerivationTest : public ::testing::TestWithParam<DerivationCase> {};

// The published PBKDF2-HMAC-SHA256 vectors (RFC 7914), and the hash a password file
// written by earlier releases holds for "QZM": files already written must still log on.
TEST_P(HashedLayoutDerivationTest, HoldsTheStandardKeyDerivationsBytes)
{
    const DerivationCase& c = GetParam();
    const QByteArray bytes = EncodeHashedLayout(QString::fromUtf8(c.password), c.iterations, c.salt);
    // endsWith pins the Hash field as the last line and checks the derived bytes exactly; the
    // whole file is printed on failure.
    EXPECT_TRUE(bytes.endsWith("\r\nHash=" + QByteArray(c.hash) + "\r\n")) << bytes.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, HashedLayoutDerivationTest,
    ::testing::Values(
        DerivationCase{"passwd", "salt", 1, "55a1fa4ae808556f7f2768adb58865222bdc39ffaea92a38ec66276b6d81d7a5"},
        DerivationCase{"Password", "NaCl", 80000, "4ddc1f9a8753e5b38e315758593ec76038f07aaabca1c6f932638d0b67bc52f2"},
        // A key longer than the hash's block, and one in UTF-8 beyond ASCII.
        DerivationCase{QByteArray(100, 'K'), "salt", 2, "31458ae88962aa730cec160a7fd8ff1f7cb2f6b7fa73f7dfbbea009831ba9fdd"},
        DerivationCase{"\u00c4\u00d6", "salt", 2, "9c76e52dc8c3f4ba879154f3eab3f5592d12d60d8ce538431759f3834df967e7"}));

TEST(HashedLayout, AFileWrittenBeforeStillLogsOn)
{
    // The file is written out literally, so the parser must keep accepting this exact text
    // whatever the encoder writes.
    const std::optional<StoredPassword> stored = ParsePasswordFile(
        "Scheme=PBKDF2-SHA256\r\nIterations=1000\r\nSalt=53535353535353535353535353535353\r\n"
        "Hash=0a054401acadd0ce4214c82596f143aa2862587a90e7650f139ab3ce1d469307\r\n");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->Matches(QStringLiteral("QZM")));
    // Changing one letter must fail against the same stored hash.
    EXPECT_FALSE(stored->Matches(QStringLiteral("QZN")));
}

} // namespace
