#include "setup/engine/script_error.h"
#include "setup/engine/script_lists.h"
#include "setup/engine/script_reader.h"
#include "tests/setup/engine/script_fixture.h"
#include "tools/scriptpack/script_packer.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace tarn::setup;
using tarn::setup::testing::PackAndRead;
using tarn::setup::testing::ReadStored;

namespace {

QByteArray storedWithLists(const QStringList& names, const QStringList& ids, const QStringList& params, const QStringList& flags, const QStringList& media)
{
    auto list = [](const QStringList& items) {
        QByteArray out;
        for (const QString& s : items)
            out += s.toLatin1() + "\r\n";
        return out + "$\r\n";
    };
    QByteArray out = list(names) + list(ids) + list(params) + list(flags);
    out += "{P}\r\nTitle\r\n" + list({}) + "pub\r\ncontact\r\nhelp\r\nupdate\r\ncomments\r\n1.0\r\n" + list({}) + list(media);
    out += "1\r\n" + list({}) + "{R}\r\n" + list({}) + "FALSE\r\nEnglish\r\n" + list({}) + list({});
    return out;
}

} // namespace

TEST(ScriptReader, HeaderLinesAndListsLandWhereTheyBelong)
{
    const ScriptLists s = PackAndRead(QStringLiteral(R"(
product-code: {11111111-2222-3333-4444-555555555555}
title: Tarn Suite
publisher: Tallis
contact: support desk
help-link: http://help
update-link: http://update
comments: none
version: 2.1
cache-mode: 3
revision-code: {REV}
language-choice: TRUE
default-language: English
plugin: My Plugin
media-password: Block1|1705
component: Core|1024
media-file: OFFLINE|a\b.txt|data
compiler: BUILD_VER=7
> Set Variable
@media OFFLINE\
@media-id 1F
| NAME
| value
> Comment
@disabled
)"));
    EXPECT_EQ(s.productCode, "{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(s.title, "Tarn Suite");
    EXPECT_EQ(s.publisher, "Tallis");
    EXPECT_EQ(s.supportContact, "support desk");
    EXPECT_EQ(s.helpLink, "http://help");
    EXPECT_EQ(s.updateLink, "http://update");
    EXPECT_EQ(s.comments, "none");
    EXPECT_EQ(s.version, "2.1");
    EXPECT_EQ(s.cacheMode, 3);
    EXPECT_EQ(s.revisionCode, "{REV}");
    EXPECT_EQ(s.languageChoice, "TRUE");
    EXPECT_EQ(s.defaultLanguage, "English");
    EXPECT_EQ(s.PluginCommandNames, QStringList{"My Plugin"});
    EXPECT_EQ(s.MediaPasswords, (QStringList{"Block1", "1705"}));
    EXPECT_EQ(s.ComponentSizes, (QStringList{"Core", "1024"}));
    EXPECT_EQ(s.MediaFileList, (QStringList{"OFFLINE", "a\\b.txt", "data"}));
    EXPECT_EQ(s.CompilerVariables, (QStringList{"BUILD_VER", "7"}));
    EXPECT_EQ(s.ScriptCommands, (QStringList{"Set Variable", "Comment"}));
    EXPECT_EQ(s.ScriptCommandFlags, (QStringList{"", "C"}));
    EXPECT_EQ(s.ScriptCommandMedia, (QStringList{"OFFLINE\\", ""}));
    EXPECT_TRUE(s.isDisabled(1));
    EXPECT_FALSE(s.isDisabled(0));
    EXPECT_EQ(s.parameter(0, 1), "NAME");
    EXPECT_EQ(s.parameter(0, 2), "value");
    EXPECT_EQ(GetCommandMediaId(s, 0), "1F");
}

TEST(ScriptReader, AScriptOfEmptyListsHasNoCommands)
{
    const ScriptLists s = PackAndRead(QString());
    EXPECT_EQ(s.commandCount(), 0);
    EXPECT_TRUE(s.PluginCommandNames.isEmpty());
}

TEST(ScriptReader, DollarMarkersBecomeALoneDollarOnlyAsWholeLines)
{
    const ScriptLists s = PackAndRead(QStringLiteral(R"(
> Set Variable
| $dollar$
| $WILD_DOLLAR$
| x$DOLLAR$
| $
| $Wild_Dollar$ 
)"));
    EXPECT_EQ(s.parameter(0, 1), "$");
    EXPECT_EQ(s.parameter(0, 2), "$");
    EXPECT_EQ(s.parameter(0, 3), "x$DOLLAR$");
    EXPECT_EQ(s.parameter(0, 4), "$");
    EXPECT_EQ(s.parameter(0, 5), "$Wild_Dollar$ ");
}

TEST(ScriptReader, BlockLookUpIgnoresCaseAndSharedIdentifiersShareTheBlock)
{
    const ScriptLists s = PackAndRead(QStringLiteral(R"(
> Set Variable
@block {ABCDEF00-1111-2222-3333-444455556666}
| A
| one
> Set Variable
@block {abcdef00-1111-2222-3333-444455556666}
)"));
    EXPECT_EQ(s.parameter(1, 1), "A");
    EXPECT_EQ(s.parameter(1, 2), "one");
    EXPECT_EQ(GetCommandParameter(s.ScriptParameterBlocks, QStringLiteral("{ABCDEF00-1111-2222-3333-444455556666}"), 0), "{ABCDEF00-1111-2222-3333-444455556666}");
}

TEST(ScriptReader, EachLineReadStaysATextOfItsOwn)
{
    // The lines are read into storage they share: changing one, or dropping the lists,
    // leaves every other line as it was read, and a line ends where its text ends.
    QString kept;
    {
        const ScriptLists s = PackAndRead(QStringLiteral(R"(
> Set Variable
| NAME
| value
> Set Variable
| OTHER
| second value
)"));
        kept = s.parameter(1, 2);
        QString changed = s.parameter(0, 1);
        changed += QStringLiteral(" grown past its line");
        changed[0] = u'X';
        EXPECT_EQ(changed, "XAME grown past its line");
        EXPECT_EQ(s.parameter(0, 1), "NAME");
        EXPECT_EQ(s.parameter(0, 2), "value");
        EXPECT_EQ(s.parameter(1, 1), "OTHER");
    }
    EXPECT_EQ(kept, "second value");
    EXPECT_EQ(std::u16string_view(reinterpret_cast<const char16_t*>(kept.utf16())), u"second value");
    kept += QStringLiteral(", now the last holder");
    EXPECT_EQ(kept, "second value, now the last holder");
}

TEST(ScriptReader, AParameterPastTheEndOfABlockIsEmptyNotTheNextBlock)
{
    const ScriptLists s = PackAndRead(QStringLiteral(R"(
> Convert Case
| SHORT
> Set Variable
| NEXT
| value
> Terminate Install
)"));
    EXPECT_EQ(s.parameter(0, 1), "SHORT");
    EXPECT_EQ(s.parameter(0, 2), "");
    EXPECT_EQ(s.parameter(0, 3), "");
    EXPECT_EQ(s.parameter(1, 3), "");
    EXPECT_EQ(s.parameter(2, 1), "") << "a command without a block has no parameters";
    EXPECT_EQ(s.parameter(0, -1), "");
}

TEST(ScriptReader, TruncatedOrInconsistentScriptsAreRefused)
{
    const QByteArray good = storedWithLists({"A", "B"}, {"{1}", "{2}"}, {}, {"", ""}, {"", ""});
    EXPECT_NO_THROW(ReadStored(good));
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"ends inside the first list", QByteArray("Set Variable\r\n")},
        {"ends before the last item", good.left(good.size() - 3)},
        {"fewer block identifiers", storedWithLists({"A", "B"}, {"{1}"}, {}, {"", ""}, {"", ""})},
        {"more flags", storedWithLists({"A"}, {"{1}"}, {}, {"", "C"}, {""})},
        {"fewer media folders", storedWithLists({"A", "B"}, {"{1}", "{2}"}, {}, {"", ""}, {""})},
    };
    for (const Case& c : cases)
        EXPECT_THROW(ReadStored(c.bytes), ScriptError) << c.what;
}

TEST(ScriptLookUps, MediaIdsAreFoundByCommandIndexOnly)
{
    // Ids that look like command indexes must never be taken for one.
    const ScriptLists s = PackAndRead(QStringLiteral(R"(
> Create Folder
@media-id 1
> Create Folder
@media-id 2
> Create Folder
)"));
    EXPECT_EQ(GetCommandMediaId(s, 0), "1");
    EXPECT_EQ(GetCommandMediaId(s, 1), "2");
    EXPECT_EQ(GetCommandMediaId(s, 2, true), "");
    try {
        GetCommandMediaId(s, 2);
        FAIL() << "a missing id must raise";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.message(), "Unable to obtain command headers. Please rebuild your project.");
    }
}

TEST(ScriptLookUps, MediaPasswordsMatchBlockNamesOnly)
{
    ScriptLists s;
    s.MediaPasswords = QStringList{"Alpha", "Beta", "beta", "secret", "offline", "x1"};
    EXPECT_EQ(LookupMediaPassword(s, QStringLiteral("ALPHA")), "Beta");
    EXPECT_EQ(LookupMediaPassword(s, QStringLiteral("Beta")), "secret") << "a password equal to a name is no name";
    EXPECT_EQ(LookupMediaPassword(s, QStringLiteral("Offline")), "x1");
    EXPECT_EQ(LookupMediaPassword(s, QStringLiteral("missing")), "");
    s.MediaPasswords = QStringList{"Odd"};
    EXPECT_EQ(LookupMediaPassword(s, QStringLiteral("Odd")), "");
}

TEST(ScriptLookUps, UnscrambleMediaPassword)
{
    struct Case {
        QString stored;
        QString password;
    };
    const Case cases[] = {
        {"1705", "ab"},        // 'a' = 0x61 stored as "16", 'b' as "26", then mixed with positions
        {"", ""},
        {"17051", "ab"},       // a trailing odd digit makes no character
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnscrambleMediaPassword(c.stored), c.password) << c.stored.toStdString();
}

TEST(ScriptPacker, MalformedDescriptionsAreRejectedWithTheLine)
{
    const char* bad[] = {"| parameter first", "@disabled", "nonsense", "media-file: a|b", "compiler: NOEQUALS", "unknown: 1"};
    for (const char* text : bad) {
        QString error;
        EXPECT_TRUE(tarn::scriptpack::PackScript(QString::fromLatin1(text), &error).isEmpty()) << text;
        EXPECT_TRUE(error.startsWith("line 1:")) << error.toStdString();
    }
}

TEST(ScriptReader, BlockStartsFollowTheCommandOrderAndNeverLeaveABlockEmpty)
{
    // Command identifiers in command order; each row is a parameter-line list and the
    // parameters each identifier's block then holds (none: no block).
    const QStringList ids{"{A}", "{B}", "{C}", "{D}"};
    struct Row {
        const char* what;
        QStringList lines;
        QList<QStringList> blocks; // per identifier
    };
    const Row rows[] = {
        {"a later identifier right before a block: no empty block",
         {"{A}", "a1", "{B}", "{C}", "c1"},
         {{"a1", "{B}"}, {}, {"c1"}, {}}},
        {"a run of identifiers: starts alternate back from its end",
         {"{A}", "a1", "{B}", "{C}", "{D}", "d1"},
         {{"a1"}, {"{C}"}, {}, {"d1"}}},
        {"a later identifier whose own block follows",
         {"{A}", "{B}", "a2", "{B}", "b1"},
         {{"{B}", "a2"}, {"b1"}, {}, {}}},
        {"an earlier identifier inside a later block",
         {"{A}", "a1", "{B}", "{A}", "b2"},
         {{"a1"}, {"{A}", "b2"}, {}, {}}},
        {"a later identifier as the last line",
         {"{A}", "a1", "{D}"},
         {{"a1", "{D}"}, {}, {}, {}}},
        {"lines before the first identifier belong to no block",
         {"stray", "{c}", "c1"},
         {{}, {}, {"c1"}, {}}},
    };
    for (const Row& r : rows) {
        const ParameterBlocks blocks({r.lines}, ids);
        for (int i = 0; i < ids.size(); ++i) {
            QStringList held;
            // No row holds an empty parameter line, so the first empty one ends the block.
            for (int k = 1; !blocks.parameter(ids.at(i), k).isEmpty(); ++k)
                held << blocks.parameter(ids.at(i), k);
            EXPECT_EQ(held, r.blocks.at(i)) << r.what << ", block " << ids.at(i).toStdString();
        }
    }
}
