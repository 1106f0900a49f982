#include "platform/text/ansi_code_page.h"

#include <algorithm>
#include <array>

namespace tarn::text {

namespace {

// Unicode of the bytes 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kHighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The byte of a character, or -1 when the code page has none.
int ansiByteOf(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (std::size_t i = 0; i < kHighControlRange.size(); ++i) {
        if (kHighControlRange[i] == u)
            return int(0x80 + i);
    }
    return -1;
}

// Upper- and lower-case pairs of the code page outside A-Z and the Latin-1 letters.
struct CasePair {
    char16_t lower;
    char16_t upper;
};
constexpr std::array<CasePair, 4> kAnsiCasePairs = {{
    {0x0161, 0x0160}, // š Š
    {0x0153, 0x0152}, // œ Œ
    {0x017E, 0x017D}, // ž Ž
    {0x00FF, 0x0178}, // ÿ Ÿ
}};

} // namespace

QString DecodeAnsiText(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    DecodeAnsiInto(bytes, reinterpret_cast<char16_t*>(text.data()));
    return text;
}

void DecodeAnsiInto(QByteArrayView bytes, char16_t* out)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = (b >= 0x80 && b <= 0x9F) ? kHighControlRange[b - 0x80] : char16_t(b);
    }
}

std::optional<QByteArray> EncodeAnsiText(const QString& text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = ansiByteOf(text.at(i).unicode());
        if (b < 0)
            return std::nullopt;
        bytes[i] = static_cast<char>(b);
    }
    return bytes;
}

qsizetype FirstNonAnsiCharacter(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (ansiByteOf(text.at(i).unicode()) < 0)
            return i;
    }
    return -1;
}

int CompareAnsiBytes(const QString& left, const QString& right)
{
    // Characters without a byte rank above 0xFF, in UTF-16 order among themselves.
    const auto rank = [](QChar c) {
        const int b = ansiByteOf(c.unicode());
        return b >= 0 ? b : 0x100 + c.unicode();
    };
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        const int difference = rank(left.at(i)) - rank(right.at(i));
        if (difference != 0)
            return difference;
    }
    return left.size() < right.size() ? -1 : (left.size() > right.size() ? 1 : 0);
}

QChar AnsiUpperBeyondAscii(QChar c)
{
    const char16_t u = c.unicode();
    for (const CasePair& p : kAnsiCasePairs) {
        if (u == p.lower)
            return QChar(p.upper);
    }
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7)
        return QChar(char16_t(u - 0x20));
    if (ansiByteOf(u) >= 0)
        return c; // ß, µ, ƒ and the rest of the code page have no capital in it
    return c.isSurrogate() ? c : c.toUpper();
}

QChar AnsiLower(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= 'A' && u <= 'Z') ? QChar(char16_t(u + 0x20)) : c;
    for (const CasePair& p : kAnsiCasePairs) {
        if (u == p.upper)
            return QChar(p.lower);
    }
    if (u >= 0xC0 && u <= 0xDE && u != 0xD7)
        return QChar(char16_t(u + 0x20));
    if (ansiByteOf(u) >= 0)
        return c;
    return c.isSurrogate() ? c : c.toLower();
}

namespace {

// A text that the mapping leaves as it is comes back shared, without a copy: names
// and identifiers are mostly written in one case already, and the engine maps them
// for every look-up.
template <QChar (*Map)(QChar)>
QString mappedText(const QString& s)
{
    const QChar* in = s.constData();
    const qsizetype n = s.size();
    qsizetype first = 0;
    while (first < n && Map(in[first]) == in[first])
        ++first;
    if (first == n)
        return s;
    QString out(n, Qt::Uninitialized);
    QChar* to = out.data();
    std::copy(in, in + first, to);
    for (qsizetype i = first; i < n; ++i)
        to[i] = Map(in[i]);
    return out;
}

} // namespace

QString AnsiUpperText(const QString& s)
{
    return mappedText<AnsiUpper>(s);
}

QString AnsiLowerText(const QString& s)
{
    return mappedText<AnsiLower>(s);
}

} // namespace tarn::text
