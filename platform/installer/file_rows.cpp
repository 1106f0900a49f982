#include "platform/installer/file_rows.h"

#include "platform/files/existing_below.h"
#include "platform/files/file_handle.h"
#include "platform/installer/root_boundary.h"
#include "platform/paths/native_files.h"
#include "platform/paths/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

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
    // Listed through the folder's handle, reached from the machine root's.
    const files::FileHandle dir = paths::OpenFolderAt(folder, files::MissingFolders::Refuse, nullptr);
    if (!dir)
        return {};
    QStringList names;
    for (const QByteArray& encoded : files::NamesIn(dir.get())) {
        struct stat status {};
        if (::fstatat(dir.get(), encoded.constData(), &status, 0) == 0 && S_ISDIR(status.st_mode))
            continue; // a folder, or a link to one
        const QString name = QFile::decodeName(encoded);
        if (matchesWildcard(name, pattern))
            names.append(name);
    }
    std::sort(names.begin(), names.end());
    QStringList out;
    for (const QString& name : names)
        out.append(QDir(folder).filePath(name));
    return out;
}

// A row of one of these tables as this run carries it out: the folders in their Windows
// form, as the properties give them, so that they are checked against the machine root
// before any row acts.
struct FolderRow {
    QString key;
    QString folder; // Windows path; the source folder for MoveFile
    QString name;   // the file name (a pattern for RemoveFile and MoveFile); "" for the folder itself
    QString destination, destinationName; // MoveFile and DuplicateFile
    QString source;                       // DuplicateFile: the installed file copied (Windows path)
    QString component;
    int options = 0;
    QString unknownFolder; // the name in a folder column that names no folder and no property
};

// A row whose folder column names neither a folder nor a property: refused before
// anything is done.
FolderRow namingNoFolder(const QString& key, const QString& name)
{
    FolderRow row;
    row.key = key;
    row.unknownFolder = name;
    return row;
}

// RemoveFile rows of the components being installed (install modes 1 and 3) and being
// removed (2 and 3), whose folder property names a folder.
QVector<FolderRow> removeFileRowsNow(const RowContext& rows)
{
    QVector<FolderRow> out;
    for (const Record& r :
         tableRows(rows.db, "RemoveFile", "`FileKey`, `Component_`, `FileName`, `DirProperty`, `InstallMode`")) {
        const int mode = r.integer(5).value_or(0);
        const bool now = (rows.installing.contains(r.text(2)) && (mode & RemoveOnInstall))
                         || (rows.removing.contains(r.text(2)) && (mode & RemoveOnRemoval));
        if (!now)
            continue;
        const std::optional<QString> folder = rows.folderNamed(r.text(4));
        if (!folder)
            out.append(namingNoFolder(r.text(1), r.text(4)));
        else if (!folder->isEmpty())
            out.append(FolderRow{r.text(1), *folder, longName(r.text(3)), {}, {}, {}, r.text(2), 0, {}});
    }
    return out;
}

// MoveFile rows of the components being installed. Without a source name the source
// property names the file itself (its name may hold wildcards, as a folder and mask do).
QVector<FolderRow> moveFileRowsNow(const RowContext& rows)
{
    QVector<FolderRow> out;
    for (const Record& r : tableRows(rows.db, "MoveFile",
                                     "`FileKey`, `Component_`, `SourceName`, `DestName`, `SourceFolder`, "
                                     "`DestFolder`, `Options`")) {
        if (!rows.installing.contains(r.text(2)))
            continue;
        const std::optional<QString> source = rows.folderNamed(r.text(5));
        const std::optional<QString> destination = rows.folderNamed(r.text(6));
        if (!source || !destination) {
            out.append(namingNoFolder(r.text(1), !source ? r.text(5) : r.text(6)));
            continue;
        }
        QString sourceFolder = *source;
        QString pattern = r.text(3);
        if (pattern.isEmpty()) {
            while (sourceFolder.endsWith(QLatin1Char('\\')))
                sourceFolder.chop(1);
            const qsizetype cut = sourceFolder.lastIndexOf(QLatin1Char('\\'));
            pattern = cut < 0 ? QString() : sourceFolder.mid(cut + 1);
            sourceFolder = cut < 0 ? QString() : sourceFolder.left(cut + 1);
        }
        if (sourceFolder.isEmpty() || pattern.isEmpty() || destination->isEmpty())
            continue;
        out.append(FolderRow{r.text(1), sourceFolder, pattern, *destination, longName(r.text(4)), {}, r.text(2),
                             r.integer(7).value_or(0), {}});
    }
    return out;
}

// CreateFolder rows of the components being installed.
QVector<FolderRow> createFolderRowsNow(const RowContext& rows)
{
    QVector<FolderRow> out;
    for (const Record& r : tableRows(rows.db, "CreateFolder", "`Directory_`, `Component_`")) {
        if (!rows.installing.contains(r.text(2)))
            continue;
        const std::optional<QString> folder = rows.folderNamed(r.text(1));
        if (!folder)
            out.append(namingNoFolder(r.text(1), r.text(1)));
        else if (!folder->isEmpty())
            out.append(FolderRow{r.text(1), *folder, {}, {}, {}, {}, r.text(2), 0, {}});
    }
    return out;
}

// DuplicateFile rows of the components being installed: into their own folder, or the
// component's.
QVector<FolderRow> duplicateFileRowsNow(const RowContext& rows)
{
    QVector<FolderRow> out;
    for (const Record& r : tableRows(rows.db, "DuplicateFile", "`FileKey`, `Component_`, `File_`, `DestName`, `DestFolder`")) {
        if (!rows.installing.contains(r.text(2)))
            continue;
        const QString source = rows.format(QStringLiteral("[#%1]").arg(r.text(3)));
        const ComponentRow* component = rows.model.component(r.text(2));
        const QString named = !r.text(5).isEmpty() ? r.text(5) : component ? component->directory : QString();
        const std::optional<QString> folder = rows.folderNamed(named);
        if (!folder) {
            out.append(namingNoFolder(r.text(1), named));
            continue;
        }
        if (source.isEmpty() || folder->isEmpty())
            continue;
        out.append(FolderRow{r.text(1), {}, {}, *folder, longName(r.text(4)), source, r.text(2), 0, {}});
    }
    return out;
}

} // namespace

std::optional<QString> refusalOfFileRowPaths(const RowContext& rows)
{
    const struct {
        const char* table;
        QVector<FolderRow> rows;
    } tables[] = {{"RemoveFile", removeFileRowsNow(rows)},
                  {"MoveFile", moveFileRowsNow(rows)},
                  {"CreateFolder", createFolderRowsNow(rows)},
                  {"DuplicateFile", duplicateFileRowsNow(rows)}};
    for (const auto& table : tables) {
        for (const FolderRow& row : table.rows) {
            if (!row.unknownFolder.isEmpty())
                return RowRefusal(QString::fromLatin1(table.table), row.key, WhyNoFolderNamed(row.unknownFolder));
            QString why = row.folder.isEmpty() ? QString() : WhyRowPathRefused(row.folder, row.name);
            if (why.isEmpty() && !row.destination.isEmpty())
                why = WhyRowPathRefused(row.destination, row.destinationName);
            if (why.isEmpty() && !row.source.isEmpty())
                why = WhyOutsideMachineRoot(row.source);
            if (!why.isEmpty())
                return RowRefusal(QString::fromLatin1(table.table), row.key, why);
        }
    }
    return std::nullopt;
}

bool removeFileRows(RowContext& rows)
{
    QStringList emptyFolders;
    for (const FolderRow& row : removeFileRowsNow(rows)) {
        const QString folder = paths::toNative(row.folder);
        if (folder.isEmpty())
            continue;
        if (row.name.isEmpty()) {
            emptyFolders.append(QDir::cleanPath(folder));
            continue;
        }
        for (const QString& file : matchingFiles(folder, row.name))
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
    for (const FolderRow& row : moveFileRowsNow(rows)) {
        const QString sourceFolder = paths::toNative(row.folder);
        const QString destination = paths::toNative(row.destination);
        if (sourceFolder.isEmpty() || destination.isEmpty())
            continue;
        const QStringList sources = matchingFiles(sourceFolder, row.name);
        if (sources.isEmpty())
            continue;
        if (!rows.journal.makeFolder(destination))
            return false;
        // A new name applies to a single file; files found by a wildcard keep theirs.
        const bool rename = !row.destinationName.isEmpty() && !row.name.contains(QLatin1Char('*'))
                            && !row.name.contains(QLatin1Char('?'));
        for (const QString& source : sources) {
            const QString target = QDir(destination).filePath(rename ? row.destinationName : QFileInfo(source).fileName());
            if (QFileInfo(target).absoluteFilePath() == QFileInfo(source).absoluteFilePath())
                continue;
            if (!rows.journal.placeFile(source, target))
                return false;
            if ((row.options & MoveInsteadOfCopy) && !rows.journal.removeFile(source))
                return false;
        }
    }
    return true;
}

bool createFolderRows(RowContext& rows)
{
    for (const FolderRow& row : createFolderRowsNow(rows)) {
        const QString folder = paths::toNative(row.folder);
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
    for (const FolderRow& row : duplicateFileRowsNow(rows)) {
        const QString source = paths::toNative(row.source);
        const QString folder = paths::toNative(row.destination);
        if (source.isEmpty() || folder.isEmpty() || !paths::IsFileAt(source))
            continue;
        const QString name = row.destinationName.isEmpty() ? QFileInfo(source).fileName() : row.destinationName;
        const QString target = QDir(folder).filePath(name);
        const QStringList made = missingFolders(QDir::cleanPath(folder));
        if (!rows.journal.placeFile(source, target))
            return false;
        rows.folders.append(made);
        rows.recordFile(row.component, target);
    }
    return true;
}

} // namespace tarn::installer
