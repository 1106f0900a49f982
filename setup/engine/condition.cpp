/*
 * Checks one script condition. holds() reads the variable's stored value and expands the given
 * value. When both sides read as integers, it compares the numbers. Otherwise it applies the text
 * rule of the code. EvaluateCondition then inverts that answer when negate is set.
 */
#include "setup/engine/condition.h"

#include "platform/text/ansi_code_page.h"
#include "setup/engine/integer_text.h"
#include "setup/engine/script_variables.h"

namespace tarn::setup {

namespace {

// Only a to z are shifted up by 32, so accented or other non-ASCII letters are left as they are;
// code "4" therefore ignores case for A-Z only.
QString upperAsciiOnly(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            c = QChar(static_cast<char16_t>(c.unicode() - 32));
    return out;
}

bool holds(const ScriptVariables& vars, const QString& variable, const QString& code, const QString& value)
{
    // Code "5" returns before any value is read or expanded, so it depends only on the variable
    // being present.
    if (code == QLatin1String("5"))
        return vars.VariableExists(variable);

    const QString left = vars.GetVariableValue(PlainVariableName(variable));
    const QString right = vars.ExpandVariables(value);
    const auto leftNumber = ReadScriptInteger(left);
    const auto rightNumber = ReadScriptInteger(right);
    // A single non-integer side makes every code compare as text; for code "2", "10" against "9"
    // only counts as greater through this integer path.
    const bool numbers = leftNumber && rightNumber;

    if (code == QLatin1String("0"))
        return numbers ? *leftNumber == *rightNumber : left == right;
    if (code == QLatin1String("1"))
        return numbers ? *leftNumber == *rightNumber : (!right.isEmpty() && left.contains(right, Qt::CaseSensitive));
    if (code == QLatin1String("2"))
        return numbers ? *leftNumber > *rightNumber : tarn::text::CompareAnsiBytes(left, right) > 0;
    if (code == QLatin1String("3"))
        return numbers ? *leftNumber == *rightNumber : (!right.isEmpty() && tarn::text::AnsiUpperText(left).contains(tarn::text::AnsiUpperText(right)));
    if (code == QLatin1String("4"))
        return numbers ? *leftNumber == *rightNumber : upperAsciiOnly(left) == upperAsciiOnly(right);
    return false;
}

} // namespace

bool EvaluateCondition(const ScriptVariables& vars, const QString& variable, const QString& code, const QString& value,
                       bool negate)
{
    // Comparing with negate works as an exclusive or, so an unknown code gives true when negated.
    return holds(vars, variable, code, value) != negate;
}

} // namespace tarn::setup
