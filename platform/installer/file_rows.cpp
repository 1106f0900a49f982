#include "platform/installer/file_rows.h"

#include "platform/paths/paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace tarn::installer {

namespace {

constexpr int RemoveOnInstall = 1, RemoveOnRemoval = 2;
constexpr int MoveInsteadOfCopy = 1;

QVector<Record> tableRows(Database& db, const char* table, const char* columns)
{
    if (!db.tableExists(QString::fromLatin1(table)))
        return {};
    return db.select(QStringLiteral("SELECT %1 FROM `%2`").arg(QString::fromLatin1(columns), QString::fromLatin1(table)));
}

// The files of `folder` (not its sub-folders) whose names match `pattern`.
QStringList matchingFiles(const QString& folder, const QString& pattern)
{
    QStringList out;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (matchesWildcard(name, pattern))
            out.append(dir.filePath(name));
    return out;
}

} // namespace

bool removeFileRows(RowContext& rows)
{
    QStringList emptyFolders;
    for (const Record& r : tableRows(rows.db, "RemoveFile", "`Component_`, `FileName`, `DirProperty`, `InstallMode`")) {
        const int mode = r.integer(4).value_or(0);
        const bool now = (rows.installing.contains(r.text(1)) && (mode & RemoveOnInstall))
                         || (rows.removing.contains(r.text(1)) && (mode & RemoveOnRemoval));
        const QString folder = rows.folderOf(r.text(3));
        if (!now || folder.isEmpty())
            continue;
        if (r.isNull(2) || r.text(2).isEmpty()) {
            emptyFolders.append(QDir::cleanPath(folder));
            continue;
        }
        for (const QString& file : matchingFiles(folder, longName(r.text(2))))
            if (!rows.journal.removeFile(file))
                return false;
    }
    // Deepest first, so that a folder emptied by removing its sub-folder goes too.
    std::sort(emptyFolders.begin(), emptyFolders.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& folder : emptyFolders)
        rows.journal.removeEmptyFolder(folder);
    return true;
}

bool moveFileRows(RowContext& rows)
{
    for (const Record& r : tableRows(rows.db, "MoveFile",
                                     "`Component_`, `SourceName`, `DestName`, `SourceFolder`, `DestFolder`, `Options`")) {
        if (!rows.installing.contains(r.text(1)))
            continue;
        // Without a source name the source property names the file itself (its name
        // may hold wildcards, as a folder and mask do).
        QString sourceFolder = rows.folderOf(r.text(4));
        QString pattern = r.text(2);
        if (pattern.isEmpty()) {
            pattern = QFileInfo(sourceFolder).fileName();
            sourceFolder = QFileInfo(sourceFolder).path();
        }
        const QString destination = rows.folderOf(r.text(5));
        if (sourceFolder.isEmpty() || pattern.isEmpty() || destination.isEmpty())
            continue;
        const QStringList sources = matchingFiles(sourceFolder, pattern);
        if (sources.isEmpty())
            continue;
        if (!rows.journal.makeFolder(destination))
            return false;
        // A new name applies to a single file; files found by a wildcard keep theirs.
        const QString newName = longName(r.text(3));
        const bool rename = !newName.isEmpty() && !pattern.contains(QLatin1Char('*')) && !pattern.contains(QLatin1Char('?'));
        for (const QString& source : sources) {
            const QString target = QDir(destination).filePath(rename ? newName : QFileInfo(source).fileName());
            if (QFileInfo(target).absoluteFilePath() == QFileInfo(source).absoluteFilePath())
                continue;
            if (!rows.journal.placeFile(source, target))
                return false;
            if ((r.integer(6).value_or(0) & MoveInsteadOfCopy) && !rows.journal.removeFile(source))
                return false;
        }
    }
    return true;
}

bool createFolderRows(RowContext& rows)
{
    for (const Record& r : tableRows(rows.db, "CreateFolder", "`Directory_`, `Component_`")) {
        if (!rows.installing.contains(r.text(2)))
            continue;
        const QString folder = rows.folderOf(r.text(1));
        if (folder.isEmpty())
            continue;
        const QStringList made = missingFolders(QDir::cleanPath(folder));
        if (!rows.journal.makeFolder(folder))
            return false;
        rows.folders.append(made);
    }
    return true;
}

bool duplicateFileRows(RowContext& rows)
{
    for (const Record& r : tableRows(rows.db, "DuplicateFile", "`Component_`, `File_`, `DestName`, `DestFolder`")) {
        if (!rows.installing.contains(r.text(1)))
            continue;
        const QString source = paths::toNative(rows.format(QStringLiteral("[#%1]").arg(r.text(2))));
        const ComponentRow* component = rows.model.component(r.text(1));
        const QString folder = !r.text(4).isEmpty() ? rows.folderOf(r.text(4))
                               : component          ? rows.folderOf(component->directory)
                                                    : QString();
        if (source.isEmpty() || folder.isEmpty() || !QFileInfo(source).isFile())
            continue;
        const QString name = r.text(3).isEmpty() ? QFileInfo(source).fileName() : longName(r.text(3));
        const QString target = QDir(folder).filePath(name);
        const QStringList made = missingFolders(QDir::cleanPath(folder));
        if (!rows.journal.placeFile(source, target))
            return false;
        rows.folders.append(made);
        rows.recordFile(r.text(1), target);
    }
    return true;
}

} // namespace tarn::installer
