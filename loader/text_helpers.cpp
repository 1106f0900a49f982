/*
 * Trims spaces and splits the folder off a path, for the loader's texts and paths.
 */
#include "loader/text_helpers.h"

namespace tarn::loader {

// Only the space character is trimmed; tabs, CR and LF stay.
QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

QString GetFolderPart(const QString& path)
{
    // Either separator counts: "a/b\c" gives "a/b", and a path with no separator gives empty text.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (slash < 0)
        return {};
    return path.left(slash);
}

} // namespace tarn::loader
