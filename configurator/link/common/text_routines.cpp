/*
 * String helpers for picking fields and marked spans out of reply text, reducing leading line
 * breaks to one, swapping commas for points and comparing prefixes regardless of case.
 */
#include "configurator/link/common/text_routines.h"

namespace tarn::link {

QString GetDelimitedField(const QString& text, const QString& delimiter, int n)
{
    qsizetype position = 0;
    for (int count = 0; count < n; ++count) {
        const qsizetype hit = text.indexOf(delimiter, position);
        if (hit < 0 || delimiter.isEmpty())
            return {};
        // Fields count from zero: "a,b,c" with "," and n 1 finds the comma at 1, starts at 2 and
        // returns "b".
        position = hit + 1;
    }
    if (position > text.size())
        return {};
    const qsizetype end = delimiter.isEmpty() ? -1 : text.indexOf(delimiter, position);
    return end < 0 ? text.mid(position) : text.mid(position, end - position);
}

QString GetTextBetween(const QString& text, const QString& startMarker, const QString& endMarker, int n)
{
    qsizetype position = 0;
    for (int count = 0; count < n; ++count) {
        const qsizetype hit = text.indexOf(startMarker, position);
        if (hit < 0 || startMarker.isEmpty())
            return {};
        // Markers count from one: "[a][b]" with "[", "]" and n 2 returns "b"; n 0 starts at the
        // text's beginning.
        position = hit + startMarker.size();
    }
    if (position >= text.size())
        return {};
    const qsizetype end = endMarker.isEmpty() ? -1 : text.indexOf(endMarker, position);
    return end < 0 ? text.mid(position) : text.mid(position, end - position);
}

QString NormalizeLineStart(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && (text.at(start) == u'\n' || text.at(start) == u'\r'))
        ++start;
    // All leading CR and LF characters go and exactly one "\n" is put back: "\r\n\r\nOK" gives
    // "\nOK", and an empty text gives "\n".
    return QStringLiteral("\n") + text.mid(start);
}

QString CommaToPoint(const QString& text)
{
    QString result = text;
    result.replace(u',', u'.');
    return result;
}

bool IsSameText(const QString& first, const QString& second)
{
    // An empty first never matches; "ab" matches "ABC".
    if (first.isEmpty() || second.size() < first.size())
        return false;
    return second.startsWith(first, Qt::CaseInsensitive);
}

} // namespace tarn::link
