// Dialog rules: the parse of rule lines, the evaluation against property texts, and
// rule sets whose writes keep firing one another.
#include "setup/dialogs/dialog_rules.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace tarn::setup::dialogs;

TEST(DialogRules, ParsesRuleLines)
{
    struct Case {
        const char* line;
        bool notEqual;
        const char* testControl;
        const char* testProperty;
        const char* testValue;
        const char* targetControl;
        const char* targetProperty;
        const char* targetValue;
    };
    const Case cases[] = {
        {"IF (chkAccept.Checked = True)  THEN  btnNext.Enabled := True;", false, "chkAccept", "Checked", "True", "btnNext",
         "Enabled", "True"},
        {"IF (chkAccept.Checked <> True)  THEN  btnNext.Enabled := False; trailing", true, "chkAccept", "Checked", "True",
         "btnNext", "Enabled", "False"},
        // " <> " only inside the target value leaves the test an equality.
        {"IF (edtA.Text = x)  THEN  lblB.Caption := a <> b;", false, "edtA", "Text", "x", "lblB", "Caption", "a <> b"},
        {"IF (edtA.Text = edtB.Text)  THEN  lblB.Caption := edtB.Text;", false, "edtA", "Text", "edtB.Text", "lblB",
         "Caption", "edtB.Text"},
        // Missing separators give empty parts, nothing more.
        {"IF (garbage", false, "", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        const DialogRule r = ParseDialogRule(QString::fromLatin1(c.line));
        EXPECT_EQ(r.notEqual, c.notEqual) << c.line;
        EXPECT_EQ(r.testControl, QLatin1String(c.testControl)) << c.line;
        EXPECT_EQ(r.testProperty, QLatin1String(c.testProperty)) << c.line;
        EXPECT_EQ(r.testValue, QLatin1String(c.testValue)) << c.line;
        EXPECT_EQ(r.targetControl, QLatin1String(c.targetControl)) << c.line;
        EXPECT_EQ(r.targetProperty, QLatin1String(c.targetProperty)) << c.line;
        EXPECT_EQ(r.targetValue, QLatin1String(c.targetValue)) << c.line;
    }
}

namespace {

// Properties as a table; every write applies the rules again, as a control's change
// handler does.
class TableAccess : public RulePropertyAccess {
public:
    // Upper-case keys make control and property names match whatever their case, while the texts
    // themselves are compared exactly.
    QHash<QString, QString> values; // "control.property" (upper case) -> text
    QStringList rules;
    // One nesting record is shared by every nested ApplyRuleLines call that set starts, so its
    // depth and check count span the whole chain.
    RuleNesting nesting;
    // Counts only writes that changed a value; the settled check in the second test relies on
    // this.
    int writes = 0;

    // An unknown control or property gives nullopt; the rule on missing.Checked then writes
    // nothing, so next.Enabled keeps True.
    std::optional<QString> get(const QString& control, const QString& property) override
    {
        const QString key = (control + u'.' + property).toUpper();
        if (!values.contains(key))
            return std::nullopt;
        return values.value(key);
    }
    void set(const QString& control, const QString& property, const QString& text) override
    {
        const QString key = (control + u'.' + property).toUpper();
        // Skipping unknown keys and unchanged text is what lets a chain settle: a rule that writes
        // the value already held starts no nested pass.
        if (!values.contains(key) || values.value(key) == text)
            return;
        values[key] = text;
        ++writes;
        ApplyRuleLines(*this, rules, nesting);
    }
};

} // namespace

// With chk.Checked True, rule one enables next, rule three copies edt.Text into lbl.Caption, rule
// four writes the literal 1.5, rule five does not fire because the test compares case, and rule
// six tests an absent control.
TEST(DialogRules, EvaluatesTestsExactlyAndResolvesReferences)
{
    TableAccess a;
    a.values = {{"CHK.CHECKED", "True"}, {"NEXT.ENABLED", "False"}, {"EDT.TEXT", "C:\\App"}, {"LBL.CAPTION", ""},
                {"RATIO.TEXT", ""}, {"CASE.ENABLED", "True"}};
    a.rules = {"IF (chk.Checked = True)  THEN  next.Enabled := True;",
               "IF (chk.Checked <> True)  THEN  next.Enabled := False;",
               "IF (chk.Checked = True)  THEN  lbl.Caption := edt.Text;",
               "IF (chk.Checked = True)  THEN  ratio.Text := 1.5;",
               "IF (chk.Checked = true)  THEN  case.Enabled := False;",
               "IF (missing.Checked = True)  THEN  next.Enabled := False;"};
    RuleNesting& nesting = a.nesting;
    ApplyRuleLines(a, a.rules, nesting);
    EXPECT_EQ(a.values.value("NEXT.ENABLED"), "True");
    EXPECT_EQ(a.values.value("LBL.CAPTION"), "C:\\App");
    EXPECT_EQ(a.values.value("RATIO.TEXT"), "1.5");
    EXPECT_EQ(a.values.value("CASE.ENABLED"), "True"); // "true" is not "True"
    const int writes = a.writes;
    ApplyRuleLines(a, a.rules, nesting); // settled: no further writes
    EXPECT_EQ(a.writes, writes);
    // Assigning straight into the table bypasses set, so no nested pass runs; the explicit pass
    // after it fires the <> rule and disables next.
    a.values["CHK.CHECKED"] = "False";
    ApplyRuleLines(a, a.rules, nesting);
    EXPECT_EQ(a.values.value("NEXT.ENABLED"), "False");
}

// From a=1 the rules write b=2, a=2, b=1 and a=1 in turn, each write nesting a new pass; the test
// only asks that the chain returns with depth back at zero and no more checks than kMaxRuleChecks.
TEST(DialogRules, RulesThatKeepFiringEachOtherStop)
{
    TableAccess a;
    a.values = {{"A.TEXT", "1"}, {"B.TEXT", "1"}};
    // Each rule undoes the other: without a limit they would nest for ever.
    a.rules = {"IF (a.Text = 1)  THEN  b.Text := 2;", "IF (b.Text = 2)  THEN  a.Text := 2;",
               "IF (a.Text = 2)  THEN  b.Text := 1;", "IF (b.Text = 1)  THEN  a.Text := 1;"};
    RuleNesting& nesting = a.nesting;
    ApplyRuleLines(a, a.rules, nesting);
    EXPECT_EQ(nesting.depth, 0);
    EXPECT_LE(nesting.checks, kMaxRuleChecks);
}
