/*
 * Parses script integers by hand, digit by digit, into a 64-bit accumulator that is checked
 * against a limit after every digit, so too long a text fails instead of wrapping. The optional
 * result backs both a form with a fallback and a form that throws.
 */
#include "setup/engine/integer_text.h"

namespace tarn::setup {

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

std::optional<qint32> ReadScriptInteger(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only spaces are skipped, and only before the number: "12 " fails on its trailing blank.
    while (i < n && text.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && text.at(i) == u'$') {
        hex = true;
        ++i;
    } else if (i < n && (text.at(i) == u'x' || text.at(i) == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        hex = true;
        i += 2;
    }
    // Empty text, a lone sign or a prefix without digits is no integer.
    if (i >= n)
        return std::nullopt;

    // Hexadecimal texts take the full 32-bit pattern ("$FFFFFFFF" is -1), decimal texts
    // must fit the signed range.
    quint64 value = 0;
    // The negative limit is one larger, so "-2147483648" passes while "2147483648" fails.
    const quint64 limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    for (; i < n; ++i) {
        const int d = hex ? hexDigit(text.at(i)) : (text.at(i).isDigit() && text.at(i).unicode() < 128 ? text.at(i).unicode() - '0' : -1);
        if (d < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<quint64>(d);
        if (value > limit)
            return std::nullopt;
    }
    quint32 bits = static_cast<quint32>(value);
    if (negative)
        bits = 0u - bits;
    return static_cast<qint32>(bits);
}

qint32 ScriptIntegerOr(const QString& text, qint32 fallback)
{
    return ReadScriptInteger(text).value_or(fallback);
}

} // namespace tarn::setup

#include "setup/engine/script_error.h"

namespace tarn::setup {

qint32 RequireScriptInteger(const QString& text)
{
    if (const auto value = ReadScriptInteger(text))
        return *value;
    throw ScriptError(QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value"));
}

} // namespace tarn::setup
