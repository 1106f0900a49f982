/*
 * Checks the ANSI code page helpers: all 256 byte values decode to exactly one character each and
 * encode back unchanged. Characters the page lacks make EncodeAnsiText fail, and
 * FirstNonAnsiCharacter gives their index. The case functions map each character to exactly one
 * character, so the length of the text never changes.
 */
#include "platform/text/ansi_code_page.h"
#include "tests/setup/engine/printers.h"

#include <gtest/gtest.h>

using namespace tarn::text;

TEST(AnsiCodePage, EveryByteDecodesToOneCharacterAndEncodesBack)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    // Every byte value decodes, so the text holds exactly 256 characters, one per byte, and
    // encoding it gives the same bytes back.
    const QString text = tarn::text::DecodeAnsiText(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(tarn::text::EncodeAnsiText(text), std::optional<QByteArray>(all));

    struct Row {
        unsigned char byte;
        char16_t unicode;
    };
    // Spot checks from the decoded table: some bytes decode to a different code point, while
    // others decode to the code point with their own value.
    const Row rows[] = {
        {0x41, u'A'},      {0x80, u'\u20AC'}, {0x81, 0x0081}, {0x8A, u'\u0160'}, {0x8C, u'\u0152'},
        {0x8D, 0x008D},    {0x8E, u'\u017D'}, {0x8F, 0x008F}, {0x90, 0x0090},    {0x93, u'\u201C'},
        {0x9A, u'\u0161'}, {0x9D, 0x009D},    {0x9F, u'\u0178'}, {0xA0, 0x00A0}, {0xDF, u'\u00DF'},
        {0xFF, u'\u00FF'},
    };
    for (const Row& r : rows)
        EXPECT_EQ(text.at(r.byte).unicode(), r.unicode) << "byte " << int(r.byte);
}

TEST(AnsiCodePage, ACharacterOutsideTheCodePageHasNoByte)
{
    // The last sample lies outside the BMP and is stored as two UTF-16 units; it has no byte
    // either.
    for (const QString& text : {QStringLiteral("\u03A9"), QStringLiteral("ok \u2603"), QStringLiteral("\u0100"),
                                QString::fromUcs4(U"\U0001F600")}) {
        EXPECT_EQ(tarn::text::EncodeAnsiText(text), std::nullopt) << text.toStdString();
        // Any index from 0 up marks the first character outside the page; -1 means every character
        // has a byte.
        EXPECT_GE(tarn::text::FirstNonAnsiCharacter(text), 0) << text.toStdString();
    }
    EXPECT_EQ(tarn::text::FirstNonAnsiCharacter(QStringLiteral("€ Š ß ÿ")), -1);
}

TEST(AnsiCodePage, CaseMapsOneCharacterToOne)
{
    struct Row {
        const char16_t* lower;
        const char16_t* upper;
    };
    // Pairs the code page holds, and characters that stay as they are both ways.
    const Row pairs[] = {
        {u"abcxyz", u"ABCXYZ"}, {u"\u0161\u0153\u017E\u00FF", u"\u0160\u0152\u017D\u0178"},
        {u"\u00E0\u00E9\u00F6\u00FE", u"\u00C0\u00C9\u00D6\u00DE"},
        {u"\u00DF\u00B5\u0192\u00F7\u00D7\u20AC1$", u"\u00DF\u00B5\u0192\u00F7\u00D7\u20AC1$"},
    };
    for (const Row& r : pairs) {
        const QString lower = QString::fromUtf16(r.lower);
        const QString upper = QString::fromUtf16(r.upper);
        EXPECT_EQ(tarn::text::AnsiUpperText(lower), upper);
        EXPECT_EQ(tarn::text::AnsiLowerText(upper), lower);
    }
    // The sharp s has no single-character capital in the page, so it stays as it is instead of
    // becoming two letters.
    EXPECT_EQ(tarn::text::AnsiUpper(QChar(u'\u00DF')), QChar(u'\u00DF')) << "never a second character";
    EXPECT_EQ(tarn::text::AnsiUpperText(QStringLiteral("stra\u00DFe \u0111")), QStringLiteral("STRA\u00DFE \u0110"))
        << "outside the code page the simple Unicode mapping keeps the length";
    const QString surrogates = QString::fromUcs4(U"\U00010428");
    // A surrogate pair keeps its two units after upper-casing.
    EXPECT_EQ(tarn::text::AnsiUpperText(surrogates).size(), surrogates.size());
}
