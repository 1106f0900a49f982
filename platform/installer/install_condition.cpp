#include "platform/installer/install_condition.h"

namespace tarn::installer {

namespace {

// A value of the condition language: a text, or an integer when it reads as one.
struct Operand {
    QString text;
    bool truth() const
    {
        bool isNumber = false;
        const qlonglong n = text.toLongLong(&isNumber);
        return isNumber ? n != 0 : !text.isEmpty();
    }
};

class ConditionParser {
public:
    ConditionParser(const QString& text, const QMap<QString, QString>& properties)
        : text_(text), properties_(properties)
    {
    }

    std::optional<bool> parse()
    {
        const bool value = orExpression();
        skipBlanks();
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

    bool keyword(const char* word)
    {
        skipBlanks();
        const QLatin1String w(word);
        if (text_.mid(pos_, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        const int end = pos_ + int(w.size());
        if (end < text_.size() && (text_[end].isLetterOrNumber() || text_[end] == QLatin1Char('_')))
            return false;
        pos_ = end;
        return true;
    }

    bool orExpression()
    {
        bool value = andExpression();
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
        if (keyword("NOT"))
            return !notExpression();
        skipBlanks();
        if (pos_ < text_.size() && text_[pos_] == QLatin1Char('(')) {
            ++pos_;
            const bool value = orExpression();
            skipBlanks();
            if (pos_ >= text_.size() || text_[pos_] != QLatin1Char(')'))
                failed_ = true;
            else
                ++pos_;
            return value;
        }
        return comparison();
    }

    std::optional<Operand> operand()
    {
        skipBlanks();
        if (pos_ >= text_.size())
            return std::nullopt;
        const QChar c = text_[pos_];
        if (c == QLatin1Char('"')) {
            const int end = text_.indexOf(QLatin1Char('"'), pos_ + 1);
            if (end < 0)
                return std::nullopt;
            Operand o{text_.mid(pos_ + 1, end - pos_ - 1)};
            pos_ = end + 1;
            return o;
        }
        int end = pos_;
        if (c == QLatin1Char('-'))
            ++end;
        while (end < text_.size() && (text_[end].isLetterOrNumber() || text_[end] == QLatin1Char('_')
                                      || text_[end] == QLatin1Char('.')))
            ++end;
        if (end == pos_)
            return std::nullopt;
        const QString word = text_.mid(pos_, end - pos_);
        pos_ = end;
        if (word[0].isDigit() || word[0] == QLatin1Char('-'))
            return Operand{word};
        return Operand{properties_.value(word)};
    }

    bool comparison()
    {
        const std::optional<Operand> left = operand();
        if (!left) {
            failed_ = true;
            return false;
        }
        skipBlanks();
        // "~" before an operator compares texts without regard to case (REMOVE~="ALL").
        const bool anyCase = pos_ < text_.size() && text_[pos_] == QLatin1Char('~');
        if (anyCase)
            ++pos_;
        static const char* const operators[] = {"<>", "<=", ">=", "=", "<", ">"};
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
        if (anyCase)
            failed_ = true;
        return left->truth();
    }

    static bool compare(const Operand& a, QLatin1String op, const Operand& b, Qt::CaseSensitivity textCase)
    {
        bool aNumber = false, bNumber = false;
        const qlonglong x = a.text.toLongLong(&aNumber);
        const qlonglong y = b.text.toLongLong(&bNumber);
        const int order = aNumber && bNumber ? (x < y ? -1 : x > y ? 1 : 0) : a.text.compare(b.text, textCase);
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
        return order >= 0;
    }

    const QString& text_;
    const QMap<QString, QString>& properties_;
    int pos_ = 0;
    bool failed_ = false;
};

} // namespace

std::optional<bool> evaluateCondition(const QString& condition, const QMap<QString, QString>& properties)
{
    if (condition.trimmed().isEmpty())
        return true;
    return ConditionParser(condition, properties).parse();
}

} // namespace tarn::installer
