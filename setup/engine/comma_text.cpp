/*
 * Turns a string list into one delimited text and back. ToDelimitedText quotes only the items that
 * need it: those holding a blank or control character, a quote or the delimiter, with inner quotes
 * doubled. FromDelimitedText reads quoted or bare items, skips blanks around each delimiter, and
 * stops at the end of the text or at a NUL character.
 */
#include "setup/engine/comma_text.h"

namespace tarn::setup {

namespace {

bool needsQuotes(const QString& item, QChar delimiter)
{
    for (QChar c : item)
        if (c.unicode() <= u' ' || c == u'"' || c == delimiter)
            return true;
    return false;
}

QString quoted(const QString& item)
{
    QString out = QStringLiteral("\"");
    for (QChar c : item) {
        if (c == u'"')
            out.append(u'"');
        out.append(c);
    }
    out.append(u'"');
    return out;
}

bool isBlank(QChar c)
{
    // Blanks here are codes 1 to 32; code 0 is left out so that the reader's main loop can stop at
    // it.
    return c.unicode() >= 1 && c.unicode() <= u' ';
}

} // namespace

QString ToDelimitedText(const QStringList& items, QChar delimiter)
{
    // A lone empty item is written as "" so that reading it back gives one empty item, while an
    // empty text reads back as an empty list.
    if (items.size() == 1 && items.first().isEmpty())
        return QStringLiteral("\"\"");
    QString out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out.append(delimiter);
        out.append(needsQuotes(items.at(i), delimiter) ? quoted(items.at(i)) : items.at(i));
    }
    return out;
}

QStringList FromDelimitedText(const QString& text, QChar delimiter)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n && isBlank(text.at(p)))
        ++p;
    while (p < n && text.at(p).unicode() != 0) {
        QString item;
        if (text.at(p) == u'"') {
            ++p;
            for (; p < n; ++p) {
                if (text.at(p) == u'"') {
                    // A doubled quote inside quotes is one literal quote; any other quote ends the
                    // item.
                    if (p + 1 < n && text.at(p + 1) == u'"') {
                        item.append(u'"');
                        ++p;
                        continue;
                    }
                    ++p;
                    break;
                }
                item.append(text.at(p));
            }
        } else {
            const qsizetype start = p;
            while (p < n && text.at(p).unicode() > u' ' && text.at(p) != delimiter)
                ++p;
            item = text.mid(start, p - start);
        }
        items.append(item);
        while (p < n && isBlank(text.at(p)))
            ++p;
        if (p < n && text.at(p) == delimiter) {
            // Only a delimiter at the very end of the text adds a trailing empty item: "a," reads
            // as ["a", ""], but "a, " reads as ["a"].
            if (p + 1 >= n)
                items.append(QString());
            do
                ++p;
            while (p < n && isBlank(text.at(p)));
        }
    }
    return items;
}

} // namespace tarn::setup
