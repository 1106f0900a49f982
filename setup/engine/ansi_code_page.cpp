#include "setup/engine/ansi_code_page.h"

namespace tarn::setup {

// The code page's characters up to 0xFF, one byte each.
QString DecodeAnsiText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

std::optional<QByteArray> EncodeAnsiText(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return std::nullopt;
    return text.toLatin1();
}

QChar AnsiUpper(QChar c)
{
    const QChar upper = c.toUpper();
    // Only mappings that stay one character inside the code page.
    return upper.unicode() <= 0xFF && c.unicode() <= 0xFF ? upper : c;
}

QChar AnsiLower(QChar c)
{
    const QChar lower = c.toLower();
    return lower.unicode() <= 0xFF && c.unicode() <= 0xFF ? lower : c;
}

QString AnsiUpperText(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        c = AnsiUpper(c);
    return out;
}

QString AnsiLowerText(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        c = AnsiLower(c);
    return out;
}

} // namespace tarn::setup
