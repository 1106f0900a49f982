// Listing identity replies in the two info lists.
#include "loader/version_reply.h"

#include <gtest/gtest.h>

using namespace tarn::loader;

namespace tarn::loader {

// Lets GoogleTest print a failing InfoLine as its list and quoted text. It sits in the namespace
// of InfoLine so that argument-dependent lookup finds it.
void PrintTo(const InfoLine& line, std::ostream* out)
{
    *out << (line.list == InfoList::Current ? "Current:" : "New:") << '"' << line.text.toStdString() << '"';
}

} // namespace tarn::loader

namespace {

using Lines = QList<InfoLine>;

// Short names so each expected line in the table fits as {C, text} or {N, text}.
const auto C = InfoList::Current;
const auto N = InfoList::New;

} // namespace

TEST(ParseVersionReply, Table)
{
    // The reply is an echoed "VER", two identity lines and a ">" prompt, with CR LF between them.
    // The first two rows expect only the identity lines.
    const QString raw = QStringLiteral("VER\r\nModel: Tarn Q750\r\nVersion 2.01.03\r\n>");
    const struct {
        const char* name;
        QString listName;
        QString reply;
        bool toNew;
        Lines expected;
    } rows[] = {
        {"raw identity, current list", "Current", raw, false,
         {{C, "Model: Tarn Q750"}, {C, "Version 2.01.03"}}},
        {"raw identity, flag sends it to the new list", "Current", raw, true,
         {{N, "Model: Tarn Q750"}, {N, "Version 2.01.03"}}},
        {"other list name keeps the echo and empty lines", "New", QStringLiteral("VER\r\rx\r>"), false,
         {{N, "VER"}, {N, ""}, {N, "x"}}},
        {"reply without CR is one item", "Current", QStringLiteral("VERModel: Q750>"), false,
         {{C, "VERModel: Q750>"}}},
        {"TIMEOUT is listed as it is", "Current", QStringLiteral("TIMEOUT"), false, {{C, "TIMEOUT"}}},
        {"empty reply adds an empty item", "Current", QString(), false, {{C, ""}}},
        {"empty reply to the new list", "New", QString(), false, {{N, ""}}},
        {"program-mode lines", "Current", QStringLiteral("N/A\rUnit is in Program Mode\r"), false,
         {{C, "N/A"}, {C, "Unit is in Program Mode"}}},
        {"LF alone becomes a blank inside a line", "Current", QStringLiteral("a\nb\rc"), false, {{C, "a b"}}},
        {"text after the last CR is not listed", "Current", QStringLiteral("Model\rprompt here"), false,
         {{C, "Model"}}},
        {"blanks trimmed, prompt removed", "Current", QStringLiteral("  Model X >  \r>"), false,
         {{C, "Model X"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows show that splitting is on CR only. A lone LF becomes a blank, text after the
        // last CR is left out, and a reply with no CR at all is listed whole as one item.
        EXPECT_EQ(ParseVersionReply(row.listName, row.reply, row.toNew), row.expected);
    }
}
