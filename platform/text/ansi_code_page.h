// The Windows ANSI code page (Windows-1252) of install scripts, language files and the
// INI and text files that scripts name, and its case mapping. Inside the engine text is
// Unicode; these functions are the only place that converts to and from the file bytes.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>

#include <optional>

namespace tarn::text {

// Windows-1252 bytes as Unicode. The five bytes the code page leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same number, as Windows
// decodes them, so every byte reads as exactly one character and round-trips.
QString DecodeAnsiText(const QByteArray& bytes);
// The same into room the caller holds: out takes bytes.size() characters.
void DecodeAnsiInto(QByteArrayView bytes, char16_t* out);

// Unicode as Windows-1252 bytes; nullopt when a character has no byte in the code page
// (never a silent "?").
std::optional<QByteArray> EncodeAnsiText(const QString& text);

// The position of the first character of text that Windows-1252 cannot hold; -1 when
// every character has a byte.
qsizetype FirstNonAnsiCharacter(const QString& text);

// Orders two texts by their Windows-1252 bytes, as the scripts' byte-wise comparisons
// do on Windows (so "€" at 0x80 sorts below "à", whatever Unicode says). A text that is
// a prefix of the other is smaller. A character the code page cannot hold sorts after
// every byte, in UTF-16 order among such characters. Negative, zero or positive.
int CompareAnsiBytes(const QString& left, const QString& right);

// Case mapping of the ANSI upper- and lower-case tables: one character always becomes
// exactly one character ("ß" stays "ß", never "SS"), so a position found in a mapped
// copy holds in the original. Characters outside the code page take Unicode's simple
// one-to-one mapping.
// AnsiUpper of a character from 0x80 on.
QChar AnsiUpperBeyondAscii(QChar c);
// ASCII, nearly all that scripts name, maps without a call: a variable look-up maps
// every character of every reference it reads.
inline QChar AnsiUpper(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= 'a' && u <= 'z') ? QChar(char16_t(u - 0x20)) : c;
    return AnsiUpperBeyondAscii(c);
}
QChar AnsiLower(QChar c);

// The same over a whole text; the result always has the length of s.
QString AnsiUpperText(const QString& s);
QString AnsiLowerText(const QString& s);

} // namespace tarn::text
