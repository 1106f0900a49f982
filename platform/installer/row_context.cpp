/*
 * Carries out the RowContext helpers: folderNamed() turns a folder column into a Windows path, the
 * record methods append tab-joined entries to the product's record lists, and the free functions
 * give the row families a refusal text, the folders a placement makes, and wildcard name matching.
 */
#include "platform/installer/row_context.h"

#include "platform/paths/native_files.h"
#include "platform/paths/paths.h"

#include <QFileInfo>

namespace tarn::installer {

std::optional<QString> RowContext::folderNamed(const QString& name) const
{
    if (name.isEmpty())
        return QString();
    const auto it = props.constFind(name);
    if (it == props.cend())
        return searchedProperties.contains(name) ? std::optional<QString>(QString()) : std::nullopt;
    const QString& path = *it;
    const QString asFolder = path.endsWith(QLatin1Char('\\')) ? path : path + QLatin1Char('\\');
    // The longest case-insensitive prefix wins: with package folder "C:\Program Files\App\" and
    // the property "c:\program files\app\bin", the result is "C:\Program Files\App\bin".
    QString spelled; // the deepest of the package's folders that holds the path
    for (const QString& folder : packageFolders)
        if (folder.size() > spelled.size() && asFolder.startsWith(folder, Qt::CaseInsensitive))
            spelled = folder;
    return spelled.isEmpty() ? path : spelled + path.mid(spelled.size());
}

void RowContext::recordFile(const QString& component, const QString& nativePath)
{
    files.append(component + QLatin1Char('\t') + paths::toWindows(nativePath));
}

void RowContext::recordValue(const QString& component, registry::Root root, const QString& key, const QString& name)
{
    values.append(QStringList{component, registry::rootName(root), key, name}.join(QLatin1Char('\t')));
}

QString WhyNoFolderNamed(const QString& name)
{
    return QStringLiteral("its folder %1 is no folder of the package and no property").arg(name);
}

QStringList missingFolders(const QString& folder)
{
    QStringList made;
    // Walks up with QFileInfo::path() until an entry exists or "/" is reached: for "/a/b/c" where
    // only "/a" exists, it gives c, then b, deepest first.
    for (QString probe = folder; !probe.isEmpty() && !paths::EntryAt(probe) && probe != QLatin1String("/");
         probe = QFileInfo(probe).path())
        made.append(paths::toWindows(probe));
    return made;
}

bool matchesWildcard(const QString& name, const QString& pattern)
{
    // Iterative matching with one remembered star: linear in practice, never exponential.
    qsizetype n = 0, p = 0, starAt = -1, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starAt = p++;
            resumeAt = n;
        } else if (starAt >= 0) {
            // After a mismatch, the last star takes one more character and matching restarts just
            // past it: "a*c" against "abbc" resumes at the first b, then the second, until the c
            // lines up.
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

} // namespace tarn::installer
