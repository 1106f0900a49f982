#include "setup/engine/expression.h"

namespace tarn::setup {

namespace {

constexpr int kError = -1;
// Parentheses nest by recursion; a deeper text is a syntax error rather than a
// stack overflow.
constexpr int kMaxDepth = 256;

class Parser {
public:
    explicit Parser(const QString& text) : m_text(text) {}

    int expression(int depth)
    {
        if (depth > kMaxDepth)
            return kError;
        int value = term(depth);
        if (value == kError)
            return kError;
        for (;;) {
            skipBlanks();
            if (atEnd() || peek() == u')')
                return value;
            const QString word = connective();
            const int next = term(depth);
            if (next == kError)
                return kError;
            if (word == QLatin1String("and"))
                value = (value == 1 && next == 1) ? 1 : 0;
            else if (word == QLatin1String("or"))
                value = (value == 1 || next == 1) ? 1 : 0;
            else
                return kError;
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

    int term(int depth)
    {
        skipBlanks();
        if (atEnd())
            return kError;
        if (peek() == u'(') {
            ++m_pos;
            const int value = expression(depth + 1);
            if (value == kError)
                return kError;
            skipBlanks();
            if (atEnd() || peek() != u')')
                return kError;
            ++m_pos;
            return value;
        }
        if (peek() == u'"')
            return comparison();
        return kError;
    }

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
        const QString op = word();
        skipBlanks();
        if (!quoted(right))
            return kError;
        skipBlanks();
        const int order = QString::compare(left, right, Qt::CaseSensitive);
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
    const int value = parser.expression(0);
    if (value == kError || !parser.atEnd())
        return QStringLiteral("ERROR");
    return value == 1 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

bool IsValidExpression(const QString& text)
{
    QString quotedForm = text;
    quotedForm.replace(u'$', u'"');
    return Evaluate(quotedForm) != QLatin1String("ERROR");
}

} // namespace tarn::setup
