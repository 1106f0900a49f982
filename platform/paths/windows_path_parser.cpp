#include "platform/paths/windows_path_parser.h"

namespace tarn::paths {

namespace {

bool isSeparator(QChar c)
{
    return c == u'\\' || c == u'/';
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// "\\?\" only lifts the length limit; what follows is an ordinary path.
bool hasLongPathPrefix(const QString& path)
{
    return path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) && path[2] == u'?'
        && isSeparator(path[3]);
}

} // namespace

ParsedWindowsPath parseWindowsPath(const QString& input)
{
    ParsedWindowsPath result;
    if (input.isEmpty() || input.contains(QChar(u'\0')))
        return result;

    const bool hadLongPrefix = hasLongPathPrefix(input);
    QString rest = hadLongPrefix ? input.mid(4) : input;

    if (rest.size() >= 2 && rest[1] == u':') {
        if (!isAsciiLetter(rest[0]))
            return result;
        result.drive = rest[0].toUpper();
        rest = rest.mid(2);
        result.kind = (!rest.isEmpty() && isSeparator(rest[0])) ? ParsedWindowsPath::Kind::DriveAbsolute
                                                                : ParsedWindowsPath::Kind::DriveRelative;
    } else if (hadLongPrefix) {
        return result; // "\\?\UNC\server\share" or a volume name: no mapping for either
    } else if (rest.size() >= 2 && isSeparator(rest[0]) && isSeparator(rest[1])) {
        return result; // "\\server\share" or "\\.\device"
    } else if (!rest.isEmpty() && isSeparator(rest[0])) {
        result.kind = ParsedWindowsPath::Kind::RootRelative;
    } else {
        result.kind = ParsedWindowsPath::Kind::Relative;
    }

    result.trailingSeparator = !rest.isEmpty() && isSeparator(rest.back());
    // Cut between the separators rather than built a character at a time: a run
    // converts the path of each file it touches.
    qsizetype begin = 0;
    for (qsizetype i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && !isSeparator(rest[i]))
            continue;
        if (i > begin)
            result.components.append(rest.mid(begin, i - begin));
        begin = i + 1;
    }
    return result;
}

bool normalizeComponents(QStringList& components)
{
    QStringList out;
    for (const QString& c : components) {
        if (c == u".")
            continue;
        if (c == u"..") {
            if (out.isEmpty())
                return false;
            out.removeLast();
            continue;
        }
        out.append(c);
    }
    components = out;
    return true;
}

} // namespace tarn::paths
