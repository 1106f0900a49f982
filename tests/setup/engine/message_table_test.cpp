/*
 * Checks the message table of setup texts, how language files fill it, and the look-ups between
 * language names and LCIDs. A table block has kBlockLines lines, of which only some hold an entry.
 * LoadLanguageText reads a file of such blocks separated by language header lines and keeps the
 * block under the header that matches the user's language, as the cases below trace.
 */
#include "setup/engine/language_file.h"
#include "setup/engine/language_names.h"
#include "setup/engine/message_table.h"
#include "tests/setup/engine/printers.h"

#include <gtest/gtest.h>

using namespace tarn::setup;

namespace {

// A language block whose entries read "<tag> <line>".
QByteArray block(const QString& tag, int lines = MessageTable::kBlockLines)
{
    // Every line ends with CRLF; for example, block("de", 2) gives "de 1\r\nde 2\r\n".
    QByteArray out;
    for (int i = 1; i <= lines; ++i)
        out += (tag + QStringLiteral(" %1").arg(i)).toLatin1() + "\r\n";
    return out;
}

} // namespace

TEST(MessageTable, EnglishDefaults)
{
    MessageTable table;
    int entries = 0;
    for (int line = 1; line <= MessageTable::kBlockLines; ++line)
        entries += MessageTable::holdsEntry(line) ? 1 : 0;
    // 94 of the block's lines hold an entry, and a line without one reads as empty text, such as
    // 54 and 100.
    EXPECT_EQ(entries, 94);
    EXPECT_EQ(table.text(Message::RuntimeErrorInSetupScript), "Runtime error in setup script:");
    EXPECT_EQ(table.text(9), "Attempting to get value of undefined variable ");
    EXPECT_EQ(table.text(27), " Proxy Information (optional) ");
    EXPECT_EQ(table.text(54), "");
    EXPECT_EQ(table.text(100), "") << "lines 91-111 hold no entry";
    EXPECT_EQ(table.text(115), "Entire feature will be &unavailable");
}

TEST(MessageTable, LanguageFiles)
{
    struct Case {
        const char* what;
        QByteArray file;
        QString userLanguage;
        QString line20;
        QString line115;
    };
    // The "GERMAN" header matches the user language German, so headers match regardless of case.
    // Without a match the last complete block stays. A short block after a header is dropped, but
    // a short first block is used and the lines it lacks read as empty.
    const Case cases[] = {
        {"only the first block", block("base"), "German", "base 20", "base 115"},
        {"the matching header stops the search", block("base") + "GERMAN\r\n" + block("de") + "French\r\n" + block("fr"), "German",
         "de 20", "de 115"},
        {"without a match the last block stays", block("base") + "German\r\n" + block("de") + "French\r\n" + block("fr"), "", "fr 20",
         "fr 115"},
        {"a cut-off last block is ignored", block("base") + "German\r\n" + block("de") + "French\r\n" + block("fr", 40), "Dutch",
         "de 20", "de 115"},
        {"a header alone at the end is ignored", block("base") + "German\r\n", "German", "base 20", "base 115"},
        {"a short file fills the rest with empty texts", block("short", 30), "", "short 20", ""},
        {"plain LF line ends", block("base").replace("\r\n", "\n"), "", "base 20", "base 115"},
    };
    for (const Case& c : cases) {
        MessageTable table;
        LoadLanguageText(table, c.file, c.userLanguage);
        EXPECT_EQ(table.text(20), c.line20) << c.what;
        EXPECT_EQ(table.text(115), c.line115) << c.what;
    }
}

TEST(MessageTable, LanguageNamesAndCaption)
{
    EXPECT_EQ(LanguageNameToLcid(QStringLiteral("german")), "1031");
    EXPECT_EQ(LanguageNameToLcid(QStringLiteral("Portugese (Brazil)")), "1046");
    // An unknown name falls back to 1033, and "german" finds German, so names match regardless of
    // case.
    EXPECT_EQ(LanguageNameToLcid(QStringLiteral("Klingon")), "1033");
    EXPECT_EQ(LcidToLanguageName(3082), "Spanish");
    EXPECT_EQ(LcidToLanguageName(2055), "German") << "another German variant";
    EXPECT_EQ(LcidToLanguageName(2057), "") << "an English variant other than 1033";
    EXPECT_EQ(LcidToLanguageName(0), "");
    // With the second argument true the title stands alone, and an empty title drops the " - "
    // separator.
    EXPECT_EQ(GetWizardCaption(QStringLiteral("Tarn"), false), "Tarn - Kestrel Wizard");
    EXPECT_EQ(GetWizardCaption(QString(), false), "Kestrel Wizard");
    EXPECT_EQ(GetWizardCaption(QStringLiteral("Tarn"), true), "Tarn");
    EXPECT_EQ(GetWizardCaptionSuffix(), " - Kestrel Wizard");
}
