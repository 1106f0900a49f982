/*
 * Evaluates an installer condition against properties, environment variables and, when given,
 * feature and component states, giving true, false, or nullopt for text it cannot read.
 * ConditionParser is a recursive-descent parser over one position in the text: each precedence
 * level calls the next tighter one, down to comparison and operand. A syntax error sets failed_
 * and parsing carries on; parse then rejects the result if failed_ is set or any text is left. A
 * blank condition counts as true.
 */
#include "platform/installer/install_condition.h"

#include <QProcessEnvironment>

namespace tarn::installer {

namespace {

// An integer as the condition language writes one: an optional minus and digits, in
// 32 bits.
std::optional<qint32> integerOf(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    // A minus is allowed only first and only with more after it: "-12" passes, "-" and "1-2" do
    // not.
    for (int i = 0; i < text.size(); ++i)
        if (!text[i].isDigit() && !(i == 0 && text[i] == QLatin1Char('-') && text.size() > 1))
            return std::nullopt;
    bool ok = false;
    // toInt fails on overflow, so "2147483648" gives nullopt, and a property holding it compares
    // as text.
    const int n = text.toInt(&ok);
    return ok ? std::optional<qint32>(n) : std::nullopt;
}

// A value of the condition language: a text or an integer, and whether it alone counts
// as true. A property or environment variable that reads as an integer compares as
// one, unless it meets a quoted text.
struct Operand {
    QString text;
    std::optional<qint32> number; // set when the value reads as an integer
    // What the operand alone makes of a condition; quoted and symbol record its origin for
    // compare.
    bool truth = false;
    bool quoted = false, symbol = false;

    static Operand quotedText(const QString& text) { return {text, std::nullopt, !text.isEmpty(), true, false}; }
    static Operand integer(qint32 n) { return {QString::number(n), n, n != 0, false, false}; }
    // A property or environment variable: true whenever it is set, "0" too.
    static Operand symbolValue(const QString& value) { return {value, integerOf(value), !value.isEmpty(), false, true}; }
};

// Environment variable names do not count case.
QString environmentValue(const QString& name)
{
    // Exact name first, then the first key that keys() lists matching without case; an unset
    // variable gives an empty text, which is false.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.contains(name))
        return env.value(name);
    for (const QString& key : env.keys())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return env.value(key);
    return {};
}

class ConditionParser {
public:
    ConditionParser(const QString& text, const QMap<QString, QString>& properties, const InstallStates* states)
        : text_(text), properties_(properties), states_(states)
    {
    }

    std::optional<bool> parse()
    {
        const bool value = impExpression();
        skipBlanks();
        // Leftover text fails too: in "A B", A is read and parsing stops before B.
        if (failed_ || pos_ != text_.size())
            return std::nullopt;
        return value;
    }

private:
    void skipBlanks()
    {
        while (pos_ < text_.size() && text_[pos_].isSpace())
            ++pos_;
    }

    static bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.'); }

    bool keyword(const char* word)
    {
        skipBlanks();
        const QLatin1String w(word);
        if (text_.mid(pos_, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        const int end = pos_ + int(w.size());
        // A keyword must not run on into a name, so "ORDER" is not read as OR followed by DER.
        if (end < text_.size() && isNameChar(text_[end]))
            return false;
        pos_ = end;
        return true;
    }

    // Loosest first: IMP, EQV, XOR, OR, AND, then NOT.
    bool impExpression()
    {
        bool value = eqvExpression();
        while (keyword("IMP")) {
            const bool right = eqvExpression();
            // False only when the left is true and the right false; the right is always parsed so
            // the position moves past it.
            value = !value || right;
        }
        return value;
    }

    bool eqvExpression()
    {
        bool value = xorExpression();
        while (keyword("EQV"))
            value = xorExpression() == value;
        return value;
    }

    bool xorExpression()
    {
        bool value = orExpression();
        while (keyword("XOR"))
            value = orExpression() != value;
        return value;
    }

    bool orExpression()
    {
        bool value = andExpression();
        // The right side is called before ||, so it is parsed even when value is already true;
        // with the operands swapped, the text after OR would go unread and parse would fail.
        while (keyword("OR"))
            value = andExpression() || value;
        return value;
    }

    bool andExpression()
    {
        bool value = notExpression();
        while (keyword("AND"))
            value = notExpression() && value;
        return value;
    }

    bool notExpression()
    {
        // Recursive, so "NOT NOT A" works, and NOT binds tighter than AND.
        if (keyword("NOT"))
            return !notExpression();
        skipBlanks();
        if (pos_ < text_.size() && text_[pos_] == QLatin1Char('(')) {
            ++pos_;
            const bool value = impExpression();
            skipBlanks();
            // A missing ')' only sets failed_; the value is still returned, and parse discards it.
            if (pos_ >= text_.size() || text_[pos_] != QLatin1Char(')'))
                failed_ = true;
            else
                ++pos_;
            return value;
        }
        return comparison();
    }

    int stateOf(QChar prefix, const QString& name) const
    {
        if (!states_)
            return installstate::Unknown;
        // The caller passes only the &, !, $ and ? prefixes here, so ? is the one that reaches the
        // component-installed table.
        const QHash<QString, int>& states = prefix == QLatin1Char('&')   ? states_->featureAction
                                            : prefix == QLatin1Char('!') ? states_->featureInstalled
                                            : prefix == QLatin1Char('$') ? states_->componentAction
                                                                         : states_->componentInstalled;
        // A name the table lacks is Unknown, as is every state when no states were given.
        return states.value(name, installstate::Unknown);
    }

    std::optional<Operand> operand()
    {
        skipBlanks();
        if (pos_ >= text_.size())
            return std::nullopt;
        const QChar c = text_[pos_];
        if (c == QLatin1Char('"')) {
            // A text ends at the next quote with no escape, so it cannot hold a quote; an unclosed
            // quote makes the operand unreadable.
            const int end = text_.indexOf(QLatin1Char('"'), pos_ + 1);
            if (end < 0)
                return std::nullopt;
            const Operand o = Operand::quotedText(text_.mid(pos_ + 1, end - pos_ - 1));
            pos_ = end + 1;
            return o;
        }
        const bool prefixed = QStringLiteral("%&!$?").contains(c);
        // The prefix or a leading minus is taken before the name characters, so "-5" is read as
        // one word.
        int end = pos_ + (prefixed || c == QLatin1Char('-') ? 1 : 0);
        while (end < text_.size() && isNameChar(text_[end]))
            ++end;
        const QString word = text_.mid(pos_, end - pos_);
        const QString name = prefixed ? word.mid(1) : word;
        // A lone prefix or minus, such as "%" or "-", names nothing.
        if (name.isEmpty() || name == QLatin1String("-"))
            return std::nullopt;
        pos_ = end;
        // A word starting with a digit or minus must be wholly an integer: "12a" and "1.5" are
        // rejected, since letters and dots are name characters.
        if (word[0].isDigit() || word[0] == QLatin1Char('-')) {
            const std::optional<qint32> n = integerOf(word);
            return n ? std::optional<Operand>(Operand::integer(*n)) : std::nullopt;
        }
        // A prefixed name may not start with a digit, so "$1x" is refused.
        if (name[0].isDigit())
            return std::nullopt;
        if (c == QLatin1Char('%'))
            return Operand::symbolValue(environmentValue(name));
        if (prefixed)
            return Operand::integer(stateOf(c, name));
        return Operand::symbolValue(properties_.value(name));
    }

    bool comparison()
    {
        const std::optional<Operand> left = operand();
        if (!left) {
            failed_ = true;
            return false;
        }
        skipBlanks();
        // A '~' before the operator makes text comparisons ignore case; integer comparisons are
        // unaffected.
        const bool anyCase = pos_ < text_.size() && text_[pos_] == QLatin1Char('~');
        if (anyCase)
            ++pos_;
        // Two-character operators come first so that "<=" is not read as "<" followed by an
        // operand starting with "=".
        static const char* const operators[] = {"<>", "<=", ">=", "><", "<<", ">>", "=", "<", ">"};
        for (const char* op : operators) {
            if (text_.mid(pos_, int(qstrlen(op))) != QLatin1String(op))
                continue;
            pos_ += int(qstrlen(op));
            const std::optional<Operand> right = operand();
            if (!right) {
                failed_ = true;
                return false;
            }
            return compare(*left, QLatin1String(op), *right, anyCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
        }
        // A '~' with no operator after it is an error.
        if (anyCase)
            failed_ = true;
        return left->truth;
    }

    static bool compare(Operand a, QLatin1String op, Operand b, Qt::CaseSensitivity textCase)
    {
        // An integer literal stays one; a property read as an integer is a text beside a
        // quoted text.
        if (b.quoted && a.symbol)
            a.number.reset();
        // Example: a property holding "5" against the quoted "5" loses its number and compares as
        // equal text.
        if (a.quoted && b.symbol)
            b.number.reset();
        // One integer against one text: only <> holds, so 5 = "5" is false.
        if (a.number.has_value() != b.number.has_value())
            return op == QLatin1String("<>");
        if (a.number) {
            const qint32 x = *a.number, y = *b.number;
            if (op == QLatin1String("><"))
                return (x & y) != 0;
            // Compares the high 16 bits with the right side: 0x00020001 << 2 is true, and >>
            // compares the low 16 bits, so 0x00020001 >> 1 is true.
            if (op == QLatin1String("<<"))
                return ((quint32(x) >> 16) & 0xFFFF) == quint32(y);
            if (op == QLatin1String(">>"))
                return (quint32(x) & 0xFFFF) == quint32(y);
            return ordered(x < y ? -1 : x > y ? 1 : 0, op);
        }
        if (op == QLatin1String("><"))
            return a.text.contains(b.text, textCase);
        if (op == QLatin1String("<<"))
            return a.text.startsWith(b.text, textCase);
        if (op == QLatin1String(">>"))
            return a.text.endsWith(b.text, textCase);
        return ordered(a.text.compare(b.text, textCase), op);
    }

    static bool ordered(int order, QLatin1String op)
    {
        if (op == QLatin1String("="))
            return order == 0;
        if (op == QLatin1String("<>"))
            return order != 0;
        if (op == QLatin1String("<"))
            return order < 0;
        if (op == QLatin1String(">"))
            return order > 0;
        if (op == QLatin1String("<="))
            return order <= 0;
        // Only >= is left by this point.
        return order >= 0;
    }

    // Held by reference, so the parser must not outlive the condition and properties it was built
    // from.
    const QString& text_;
    const QMap<QString, QString>& properties_;
    const InstallStates* states_;
    int pos_ = 0;
    bool failed_ = false;
};

} // namespace

std::optional<bool> evaluateCondition(const QString& condition, const QMap<QString, QString>& properties,
                                      const InstallStates* states)
{
    if (condition.trimmed().isEmpty())
        return true;
    return ConditionParser(condition, properties, states).parse();
}

bool conditionIsReadable(const QString& condition)
{
    // Only the syntax matters here: every property reads as empty, though environment variables
    // are still read.
    return evaluateCondition(condition, {}).has_value();
}

} // namespace tarn::installer
