// Text commands: case conversion, replacing, splitting, integer arithmetic with its
// small random generator, and expression evaluation.
#include "platform/text/ansi_code_page.h"
#include "setup/engine/command_call.h"
#include "setup/engine/expression.h"
#include "setup/engine/integer_text.h"
#include "setup/engine/script_check.h"
#include "setup/engine/script_error.h"

#include <optional>

namespace tarn::setup {

namespace {

// Strips every character with a code up to 32 (blanks and control characters) from both ends; an
// all-blank text gives an empty one.
QString trimControls(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).unicode() <= u' ')
        ++start;
    while (end > start && text.at(end - 1).unicode() <= u' ')
        --end;
    return text.mid(start, end - start);
}

void runConvertCase(CommandCall& call)
{
    const QString name = call.param(1);
    const QString value = call.vars().ExpandPath(call.vars().GetVariableValue(name));
    // The value is path-expanded before conversion, and the result goes back into the same
    // variable; a true second parameter upper-cases it, anything else lower-cases it.
    const QString converted = ScriptTextToBool(call.param(2)) ? tarn::text::AnsiUpperText(value) : tarn::text::AnsiLowerText(value);
    call.vars().SetVariableValue(name, converted, call.actionContext());
}

void runReplaceString(CommandCall& call)
{
    const QString name = PlainVariableName(call.param(1));
    const QString search = call.expanded(2);
    const QString replacement = call.expanded(3);
    const bool ignoreCase = ScriptTextToBool(call.param(4));
    const bool all = ScriptTextToBool(call.param(5));
    const QString value = call.vars().GetVariableValue(name);
    // An empty search text, or one longer than the value, leaves the variable unwritten.
    if (search.isEmpty() || search.size() > value.size())
        return;

    // The mapping keeps every character in its place, so a position found in the
    // mapped copy is the same position in the value.
    const QString haystack = ignoreCase ? tarn::text::AnsiUpperText(value) : value;
    const QString needle = ignoreCase ? tarn::text::AnsiUpperText(search) : search;
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = haystack.indexOf(needle, from);
        if (at < 0)
            break;
        out.append(QStringView(value).mid(from, at - from)).append(replacement);
        // The search resumes after the match, so matches never overlap and inserted text is never
        // searched again: "aaa" with "aa" replaced by "b" gives "ba".
        from = at + needle.size();
        if (!all)
            break;
    }
    out.append(QStringView(value).mid(from));
    call.vars().SetVariableValue(name, out, call.actionContext());
}

void runParseString(CommandCall& call)
{
    ScriptVariables& vars = call.vars();
    const QString source = vars.ExpandPath(call.param(1));
    const QString pattern = vars.ExpandPath(call.param(2));
    // Both result variables are defined before the split is worked out.
    for (int k : {3, 4}) {
        const QString name = PlainVariableName(call.param(k));
        if (!name.isEmpty())
            vars.DefineIfMissing(name, call.actionContext());
    }
    const bool ignoreCase = ScriptTextToBool(call.param(7));
    const QString s = ignoreCase ? tarn::text::AnsiLowerText(source) : source;
    const QString pat = ignoreCase ? tarn::text::AnsiLowerText(pattern) : pattern;

    // Split position p (from 1), characters cut at the split c, head adjustment h.
    qint64 p = 0;
    qint64 c = 1;
    qint64 h = 1;
    const qint64 length = s.size();
    // Mode 0 splits at the first match and drops the match: "key=value" with "=" gives at 3, p 4,
    // c 1, so the results are "key" and "value". When the pattern is absent, the whole source goes
    // to the first result.
    switch (RequireScriptInteger(call.param(5))) {
    case 0: {
        const qsizetype at = pat.isEmpty() ? -1 : s.indexOf(pat);
        c = pat.size();
        p = at < 0 ? length + 1 : at + 1;
        break;
    }
    // When the pattern is absent, p is 1 and c is 0, so the first result is empty and the whole
    // source goes to the second.
    case 1: {
        const qsizetype at = pat.isEmpty() ? -1 : s.lastIndexOf(pat);
        c = pat.size();
        if (at < 0) {
            p = 1;
            c = 0;
        } else {
            p = at + 1;
        }
        break;
    }
    // A count n cuts after n characters: "abcdef" with 2 gives "ab" and "cdef". A count of 0 puts
    // the whole source into the second result, and an unreadable count gives two empty results.
    case 2: {
        h = 0;
        const auto count = ReadScriptInteger(pat);
        if (!count)
            p = 0;
        else if (*count == 0) {
            p = 1;
            h = 1;
            c = -1;
        } else
            p = *count;
        break;
    }
    // Keeps the last n characters for the second result: "abcdef" with 2 gives p 4, so the results
    // are "abcd" and "ef".
    case 3: {
        h = 0;
        const auto count = ReadScriptInteger(pat);
        p = count ? length - *count : 0;
        break;
    }
    default:
        p = 0;
    }

    QString first, second;
    // A p of 0 means no split, and both results stay empty. Cuts are taken from the original
    // source, which keeps its case even when the search used the lower-cased copy.
    if (p != 0) {
        const qint64 headLength = std::clamp<qint64>(p - h, 0, source.size());
        first = source.left(headLength);
        const qint64 start = std::max<qint64>(p + c, 1);
        second = start - 1 >= source.size() ? QString() : source.mid(start - 1);
    }
    if (ScriptTextToBool(call.param(6))) {
        first = trimControls(first);
        second = trimControls(second);
    }
    call.setResult(3, first);
    call.setResult(4, second);
}

// The arithmetic of "Mathematics": nullopt for any error of the computation (the
// result is then empty). Shifts and wraps use unsigned arithmetic, so every input has
// a defined result.
std::optional<QString> compute(CommandCall& call)
{
    // Only operations 0 to 15 exist; any other number, or unreadable text, gives an empty result.
    const auto op = ReadScriptInteger(call.param(3));
    if (!op || *op < 0 || *op > 15)
        return std::nullopt;
    qint64 a = 0;
    qint64 b = 0;
    // Operation 11 reads parameter 1 as text, not as a number, and only operations 0 to 9 and 13
    // read a second operand.
    if (*op != 11) {
        const auto value = ReadScriptInteger(call.expanded(1));
        if (!value)
            return std::nullopt;
        a = *value;
    }
    if (*op <= 9 || *op == 13) {
        const auto value = ReadScriptInteger(call.expanded(2));
        if (!value)
            return std::nullopt;
        b = *value;
    }
    const quint64 ua = static_cast<quint64>(a);
    // Only the low six bits of b count as the shift, so a b of 65 shifts by 1.
    const unsigned shift = static_cast<unsigned>(static_cast<quint64>(b) & 63u);
    MathGenerator& g = call.ctx.generator;
    switch (*op) {
    case 0: return QString::number(a + b);
    case 1: return QString::number(a - b);
    case 2: return QString::number(a * b);
    // Division or remainder by zero gives nullopt, which writes an empty result.
    case 3: return b == 0 ? std::nullopt : std::optional<QString>(QString::number(a / b));
    case 4: return b == 0 ? std::nullopt : std::optional<QString>(QString::number(a % b));
    case 5: return QString::number(a & b);
    case 6: return QString::number(a | b);
    case 7: return QString::number(a ^ b);
    // The shifts work on the unsigned bits, so operation 9 is a logical shift: -1 shifted right by
    // 1 gives 9223372036854775807.
    case 8: return QString::number(static_cast<qint64>(ua << shift));
    case 9: return QString::number(static_cast<qint64>(ua >> shift));
    case 10: return QString::number(~a);
    case 11: {
        const QString text = call.expanded(1);
        if (text.isEmpty())
            return std::nullopt;
        // Character codes are those of the ANSI code page; a character it cannot
        // hold keeps its Unicode number rather than turning into "?".
        const auto ansi = tarn::text::EncodeAnsiText(text.left(1));
        return QString::number(ansi ? static_cast<unsigned char>(ansi->at(0)) : text.at(0).unicode());
    }
    case 12: return tarn::text::DecodeAnsiText(QByteArray(1, static_cast<char>(ua & 0xFFu)));
    // Operation 13 sets the generator's multiplier and increment, each cut to 32 bits, and returns
    // their sum. Operation 14 seeds the state.
    case 13:
        g.multiplier = static_cast<qint32>(a);
        g.increment = static_cast<qint32>(b);
        return QString::number(a + b);
    case 14:
        g.state = static_cast<qint32>(a);
        return QString::number(a);
    case 15: {
        // Each draw wraps multiplier*state+increment to 32 bits and reads it as signed. It keeps v
        // % 32767 as the new state and returns v % a, which takes the sign of v. For example, with
        // multiplier 3, increment 1, state 5 and a 10, v is 16, the state becomes 16 and the
        // result is "6".
        const quint32 wrapped = static_cast<quint32>(g.multiplier) * static_cast<quint32>(g.state) + static_cast<quint32>(g.increment);
        const qint64 v = static_cast<qint32>(wrapped);
        // The generator moves on even when the draw itself fails below.
        g.state = static_cast<qint32>(v % 32767);
        if (a == 0)
            return std::nullopt;
        return QString::number(v % a);
    }
    }
    return std::nullopt;
}

void runMathematics(CommandCall& call)
{
    // A failed computation writes an empty text instead of leaving the variable's old value.
    call.setResultPlain(4, compute(call).value_or(QString()));
}

void runEvaluateExpression(CommandCall& call)
{
    // Variables are expanded in quoted form before evaluation, while the check validates the text
    // as written.
    call.setResultPlain(2, Evaluate(call.vars().ExpandVariablesQuoted(call.param(1))));
}

std::optional<QString> checkExpression(CheckCall& call)
{
    if (!IsValidExpression(call.param(1)))
        return QStringLiteral("Syntax error in expression. Please review the help topic \"Evaluate Expression\" for the correct syntax.");
    return std::nullopt;
}

} // namespace

void AddTextCommands(CommandTable& table)
{
    // Convert Case and Replace String need parameter 1 to name a variable that is already defined;
    // the other commands define their result variables for the checks that follow.
    table.add({QStringLiteral("Convert Case"), runConvertCase, {CheckRule::definedVariable(1)}});
    table.add({QStringLiteral("Replace String"), runReplaceString, {CheckRule::definedVariable(1)}});
    table.add({QStringLiteral("Parse String"), runParseString, {CheckRule::defines(3), CheckRule::defines(4)}});
    table.add({QStringLiteral("Mathematics"), runMathematics, {CheckRule::defines(4)}});
    table.add({QStringLiteral("Evaluate Expression"), runEvaluateExpression,
               {CheckRule::defines(2), CheckRule::customCheck(checkExpression)}});
}

} // namespace tarn::setup
