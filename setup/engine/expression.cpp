/*
 * Parses and evaluates boolean expressions in a single left-to-right pass over the text. Parser
 * holds a reference to the text and a position. expression() reads terms, which are comparisons of
 * two quoted texts, and folds them into per-parenthesis levels. Evaluate wraps the whole text in
 * parentheses so the outermost level closes like any other. Evaluate then maps the result, or any
 * failure, to TRUE, FALSE or ERROR.
 */
#include "setup/engine/expression.h"

#include "platform/text/ansi_code_page.h"

#include <vector>

namespace tarn::setup {

namespace {

// Comparisons yield 0 or 1, so -1 is free to mark both a syntax error and a level that has no
// value yet.
constexpr int kError = -1;

class Parser {
public:
    explicit Parser(const QString& text) : m_text(text) {}

    // Terms combine from left to right with "and" and "or". Parentheses open a level of
    // their own on an explicit stack rather than by recursion, so any depth the text
    // can hold is read without the risk of running out of stack.
    int expression()
    {
        struct Level {
            int value = kError; // none yet
            QString connective;
        };
        // The bottom level belongs to the parenthesis that Evaluate adds, and it is never popped.
        std::vector<Level> levels(1);
        for (;;) {
            // A term: an opening parenthesis starts a level, a comparison gives a value.
            skipBlanks();
            // Empty text, or a connective with nothing after it, ends here.
            if (atEnd())
                return kError;
            if (peek() == u'(') {
                ++m_pos;
                levels.emplace_back();
                continue;
            }
            if (peek() != u'"')
                return kError;
            int value = comparison();
            if (value == kError)
                return kError;
            for (;;) {
                Level& level = levels.back();
                // The first term of a level sets its value. Later terms need "and" or "or", spelt
                // exactly, and any other word is an error.
                if (level.value == kError)
                    level.value = value;
                else if (level.connective == QLatin1String("and"))
                    level.value = (level.value == 1 && value == 1) ? 1 : 0;
                else if (level.connective == QLatin1String("or"))
                    level.value = (level.value == 1 || value == 1) ? 1 : 0;
                else
                    return kError;
                skipBlanks();
                const bool closing = !atEnd() && peek() == u')';
                // Wrapped text closes here on its last ")". Any ")" left over in the caller's text
                // stays unread, and Evaluate then reports ERROR.
                if (levels.size() == 1 && (atEnd() || closing))
                    return level.value; // the caller sees a closing parenthesis left over
                if (!closing)
                    break;
                ++m_pos;
                // The closed level's value becomes a term of the enclosing level and is combined
                // by the same loop. For example, in ("a" = "b" or "a" = "a"), 0 or 1 gives 1,
                // which the final ")" returns.
                value = level.value;
                levels.pop_back();
            }
            // The text ended with a level still open.
            if (atEnd())
                return kError; // a parenthesis left open
            levels.back().connective = connective();
        }
    }

    bool atEnd() const { return m_pos >= m_text.size(); }

private:
    QChar peek() const { return m_text.at(m_pos); }

    void skipBlanks()
    {
        while (!atEnd() && peek() == u' ')
            ++m_pos;
    }

    // Characters up to a blank or a double quote.
    QString word()
    {
        const qsizetype start = m_pos;
        while (!atEnd() && peek() != u' ' && peek() != u'"')
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    QString connective() { return word(); }

    // Inside quotes, two double quotes stand for one double quote. Text that ends before the
    // closing quote returns false.
    bool quoted(QString& out)
    {
        if (atEnd() || peek() != u'"')
            return false;
        ++m_pos;
        out.clear();
        while (!atEnd()) {
            const QChar c = peek();
            ++m_pos;
            if (c != u'"') {
                out.append(c);
                continue;
            }
            if (!atEnd() && peek() == u'"') {
                out.append(u'"');
                ++m_pos;
                continue;
            }
            return true;
        }
        return false;
    }

    int comparison()
    {
        QString left, right;
        if (!quoted(left))
            return kError;
        skipBlanks();
        // The operator runs up to a blank or a quote, so "a"="b" also reads as an "=" comparison.
        const QString op = word();
        skipBlanks();
        if (!quoted(right))
            return kError;
        skipBlanks();
        const int order = tarn::text::CompareAnsiBytes(left, right);
        if (op == QLatin1String("="))
            return order == 0;
        if (op == QLatin1String("<>"))
            return order != 0;
        if (op == QLatin1String("<"))
            return order < 0;
        if (op == QLatin1String("<="))
            return order <= 0;
        if (op == QLatin1String(">"))
            return order > 0;
        if (op == QLatin1String(">="))
            return order >= 0;
        return kError;
    }

    const QString& m_text;
    qsizetype m_pos = 0;
};

} // namespace

QString Evaluate(const QString& text)
{
    const QString wrapped = QStringLiteral("(") + text + QStringLiteral(")");
    Parser parser(wrapped);
    const int value = parser.expression();
    // Trailing text after the outermost level is an error even when the value is valid.
    if (value == kError || !parser.atEnd())
        return QStringLiteral("ERROR");
    return value == 1 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

bool IsValidExpression(const QString& text)
{
    QString quotedForm = text;
    // For example, $X$ = $Y$ is checked as "X" = "Y", so only the syntax counts and not the
    // variable values.
    quotedForm.replace(u'$', u'"');
    return Evaluate(quotedForm) != QLatin1String("ERROR");
}

} // namespace tarn::setup
