/*
 * Parses dialog rule lines into a test and an assignment, and evaluates them against a dialog's
 * controls. ParseDialogRule splits a line with cut. ApplyRuleLines resolves both values through
 * ResolvePropertyReference and reads and writes through a RulePropertyAccess, which FormAccess
 * backs with the form's property adapters. Nested evaluations share the session's RuleNesting, so
 * writes that re-enter the rules stay within one depth and check budget.
 */
#include "setup/dialogs/dialog_rules.h"

#include "setup/dialogs/pool_template.h"
#include "setup/dialogs/property_adapters.h"
#include "setup/dialogs/wizard_session.h"

namespace tarn::setup::dialogs {

namespace {

const QString kNotEqual = QStringLiteral(" <> ");
const QString kEqual = QStringLiteral(" = ");
const QString kThen = QStringLiteral(")  THEN  ");
const QString kAssign = QStringLiteral(" := ");

// Cuts the text up to the separator off the front of rest; without the separator the
// part is empty and as many characters as the separator has are dropped instead.
QString cut(QString& rest, const QString& separator)
{
    const qsizetype at = rest.indexOf(separator);
    if (at < 0) {
        rest.remove(0, separator.size());
        return {};
    }
    const QString part = rest.left(at);
    rest.remove(0, at + separator.size());
    return part;
}

class FormAccess : public RulePropertyAccess {
public:
    explicit FormAccess(PoolTemplate& form) : m_form(form) {}
    std::optional<QString> get(const QString& control, const QString& property) override
    {
        return GetComponentPropertyText(m_form, control, property);
    }
    void set(const QString& control, const QString& property, const QString& text) override
    {
        SetComponentPropertyText(m_form, control, property, text);
    }

private:
    PoolTemplate& m_form;
};

} // namespace

DialogRule ParseDialogRule(const QString& line)
{
    DialogRule rule;
    // The first four characters of the line are skipped. Example: with "A.Caption = X)  THEN
    // B.Enabled := TRUE;" after them, the cuts give A, Caption, X, B, Enabled and TRUE in turn.
    QString rest = line.mid(4);
    // The operator is looked for only in the test, before ")  THEN  ": a "<>" inside
    // the target value does not turn the test around.
    const qsizetype then = rest.indexOf(kThen);
    const QString test = then < 0 ? rest : rest.left(then);
    rule.notEqual = test.contains(kNotEqual);
    const QString& op = rule.notEqual ? kNotEqual : kEqual;
    rule.testControl = cut(rest, QStringLiteral("."));
    rule.testProperty = cut(rest, op);
    rule.testValue = cut(rest, kThen);
    rule.targetControl = cut(rest, QStringLiteral("."));
    rule.targetProperty = cut(rest, kAssign);
    rule.targetValue = cut(rest, QStringLiteral(";"));
    return rule;
}

QString ResolvePropertyReference(RulePropertyAccess& access, const QString& value)
{
    // Splits at the first dot. "Edit1.Text" reads property Text of control Edit1, while "1.5"
    // stays "1.5" because the access finds no control 1 with a property 5.
    const qsizetype dot = value.indexOf(u'.');
    if (dot < 0)
        return value;
    const auto text = access.get(value.left(dot), value.mid(dot + 1));
    return text ? *text : value;
}

void ApplyRuleLines(RulePropertyAccess& access, const QStringList& lines, RuleNesting& nesting)
{
    if (nesting.depth >= kMaxRuleNesting)
        return;
    // Only the outermost evaluation resets the count, so nested evaluations draw on the same
    // budget of rule checks.
    if (nesting.depth == 0)
        nesting.checks = 0;
    ++nesting.depth;
    for (const QString& line : lines) {
        if (++nesting.checks > kMaxRuleChecks)
            break;
        const DialogRule rule = ParseDialogRule(line);
        const QString expected = ResolvePropertyReference(access, rule.testValue);
        // A missing control or property reads as empty text.
        const QString actual = access.get(rule.testControl, rule.testProperty).value_or(QString());
        // Equality is XORed with notEqual. For a "<>" rule comparing "a" with "b", false != true
        // holds, so the target is set.
        if ((actual == expected) != rule.notEqual)
            access.set(rule.targetControl, rule.targetProperty, ResolvePropertyReference(access, rule.targetValue));
    }
    // This is reached also after the check budget breaks the loop, so the depth comes back to its
    // value on entry.
    --nesting.depth;
}

void ApplyDialogRules(PoolTemplate& form)
{
    FormAccess access(form);
    ApplyRuleLines(access, form.ruleLines, form.session().ruleNesting);
}

std::optional<QString> GetComponentPropertyText(PoolTemplate& form, const QString& control, const QString& property)
{
    DialogControl* c = form.findControl(control);
    if (!c || property.isEmpty())
        return std::nullopt;
    return GetControlProperty(*c, property);
}

void SetComponentPropertyText(PoolTemplate& form, const QString& control, const QString& property, const QString& text)
{
    DialogControl* c = form.findControl(control);
    if (!c || property.isEmpty())
        return;
    const auto current = GetControlProperty(*c, property);
    // Writes only to a property that exists and holds other text. A rule whose target already has
    // the value therefore fires no handler, and nested evaluations can settle.
    if (!current || *current == text)
        return;
    SetControlProperty(*c, property, text);
}

} // namespace tarn::setup::dialogs
