/*
 * Pure string helpers for Windows-style paths; most split a path at the position nameStart finds,
 * so the folder part and the name part join back to the input.
 */
#include "setup/fileutil/path_text.h"

namespace tarn::setup {

namespace {

// Position just behind the last path delimiter ("\" or ":"), 0 when there is none.
qsizetype nameStart(const QString& path)
{
    // lastIndexOf gives -1 when a delimiter is absent, so with neither the result is 0 and the
    // whole text is the name; "C:a.txt" splits after the colon.
    const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u':'));
    return cut + 1;
}

} // namespace

QString AddTrailingBackslash(const QString& path)
{
    if (path.isEmpty() || path.endsWith(u'\\'))
        return path;
    return path + u'\\';
}

QString RemoveTrailingBackslash(const QString& path)
{
    return path.endsWith(u'\\') ? path.chopped(1) : path;
}

QString ExtractFilePath(const QString& path)
{
    return path.left(nameStart(path));
}

QString ExtractFileName(const QString& path)
{
    return path.mid(nameStart(path));
}

QString ExtractFileExt(const QString& path)
{
    const QString name = ExtractFileName(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    // The dot is looked for only in the name part, so "C:\a.b\c" has no extension.
    return dot < 0 ? QString() : name.mid(dot);
}

QString ExtractFileExtNoDot(const QString& path)
{
    return ExtractFileExt(path).mid(1);
}

QString ExtractBaseName(const QString& path)
{
    // Only the final extension goes: a name whose extension also occurs earlier in it
    // ("a.exe.exe") keeps the earlier one.
    const QString name = ExtractFileName(path);
    return name.left(name.size() - ExtractFileExt(path).size());
}

QString ExtractFileDrive(const QString& path)
{
    if (path.size() >= 2 && path.at(1) == u':')
        return path.left(2);
    if (!path.startsWith(QLatin1String("\\\\")))
        return {};
    // "\\server\share\...": up to the share name.
    const qsizetype server = path.indexOf(u'\\', 2);
    // "\\server" with no backslash after the server is returned whole, as is "\\server\share" with
    // nothing after the share.
    if (server < 0)
        return path;
    const qsizetype share = path.indexOf(u'\\', server + 1);
    return share < 0 ? path : path.left(share);
}

QString RemoveQuotes(const QString& text)
{
    QString out = text;
    out.remove(u'"');
    return out;
}

QString StripQuotesAndTrailingBackslash(const QString& text)
{
    return RemoveTrailingBackslash(RemoveQuotes(text));
}

QString Int64ToText(qint64 number)
{
    return QString::number(number);
}

bool IsValidFileName(const QString& name)
{
    const QString fileName = ExtractFileName(name);
    // The name part never holds a backslash or a colon, since it starts behind the last of them,
    // so only the other characters can fail the check.
    for (QChar c : QStringLiteral("\\/:*?\"<>|"))
        if (fileName.contains(c))
            return false;
    return true;
}

} // namespace tarn::setup
