#include "platform/installer/app_search.h"

#include "platform/files/whole_file_in_folder.h"
#include "platform/installer/component_key_paths.h"
#include "platform/installer/file_signature.h"
#include "platform/installer/package_model.h"
#include "platform/installer/search_places.h"
#include "platform/installer/search_values.h"
#include "platform/paths/paths.h"
#include "platform/text/ini_lines.h"

#include <QSet>

namespace tarn::installer {

namespace {

using registry::Value;

// What a locator's value is: a folder, a file, or a value for the property itself. A
// locator without a type names a file.
constexpr int kFolderLocation = 0, kFileLocation = 1, kRawValue = 2;
constexpr int kLocationTypeBits = 0x0F; // 0x10 asks for the 64-bit registry: there is only one here

// The name a Windows path ends in ("\" and "/" both separate).
QString lastPart(const QString& windowsPath)
{
    return windowsPath.mid(std::max(windowsPath.lastIndexOf(QLatin1Char('\\')), windowsPath.lastIndexOf(QLatin1Char('/'))) + 1);
}

class Search {
public:
    Search(registry::Registry& reg, Database& db, const std::function<QString(const QString&)>& format)
        : reg_(reg), db_(db), format_(format), components_(reg)
    {
    }

    // What the signature finds: a folder or file path (Windows) or a raw value.
    std::optional<QString> find(const QString& signature)
    {
        // A parent chain that comes back to a signature being looked for finds nothing.
        if (open_.contains(signature))
            return std::nullopt;
        open_.insert(signature);
        const std::optional<FileSignature> file = ReadFileSignature(db_, signature);
        std::optional<QString> found = byComponent(signature, file);
        if (!found)
            found = byRegistry(signature, file);
        if (!found)
            found = byIniFile(signature, file);
        if (!found)
            found = byFolderTree(signature, file);
        open_.remove(signature);
        return found;
    }

private:
    QVector<Record> rowsOf(const char* table, const char* columns, const QString& signature)
    {
        if (!db_.tableExists(QString::fromLatin1(table)))
            return {};
        return db_.select(QStringLiteral("SELECT %1 FROM `%2` WHERE `Signature_` = ?")
                              .arg(QString::fromLatin1(columns), QString::fromLatin1(table)),
                          Record::of({signature}));
    }

    // A location a locator read: a folder that must exist (or, for a file signature, in
    // which the file is looked for), or a file that must exist (and meet the signature).
    static std::optional<QString> atLocation(const QString& location, int type,
                                             const std::optional<FileSignature>& file)
    {
        const std::optional<SearchedPlace> place = FindSearchable(location);
        if (!place)
            return std::nullopt;
        if (type == kFolderLocation) {
            if (!place->isFolder())
                return std::nullopt;
            if (!file)
                return AsFolderPath(location);
            const QString found = FindSignedFile(*place, 0, *file);
            return found.isEmpty() ? std::nullopt : std::optional(paths::toWindows(found));
        }
        if (!place->isFile() || (file && (!HasSignatureName(lastPart(location), *file) || !MeetsSignature(*place, *file))))
            return std::nullopt;
        return location;
    }

    std::optional<QString> byComponent(const QString& signature, const std::optional<FileSignature>& file)
    {
        for (const Record& r : rowsOf("CompLocator", "`ComponentId`, `Type`", signature)) {
            const int type = r.integer(2).value_or(kFileLocation) & kLocationTypeBits;
            const std::optional<QString> keyPath = components_.keyPathOf(r.text(1));
            if (!keyPath)
                continue;
            const bool folderKey = components_.isFolder(r.text(1));
            std::optional<QString> found;
            if (type == kFolderLocation)
                found = atLocation(folderKey ? *keyPath : keyPath->left(keyPath->size() - lastPart(*keyPath).size()),
                                   kFolderLocation, file);
            else if (!folderKey)
                found = atLocation(*keyPath, kFileLocation, file);
            if (found)
                return found;
        }
        return std::nullopt;
    }

    std::optional<QString> byRegistry(const QString& signature, const std::optional<FileSignature>& file)
    {
        for (const Record& r : rowsOf("RegLocator", "`Root`, `Key`, `Name`, `Type`", signature)) {
            const std::optional<registry::Root> root = LocatorRoot(r.integer(1).value_or(-1));
            const int type = r.integer(4).value_or(kFileLocation) & kLocationTypeBits;
            const std::optional<Value> v =
                root ? reg_.value(*root, format_(r.text(2)), r.isNull(3) ? QString() : format_(r.text(3)))
                     : std::nullopt;
            if (!v)
                continue;
            if (type == kRawValue && !file)
                return RawRegistryText(*v);
            if (const auto found = atLocation(v->text, type == kFolderLocation ? kFolderLocation : kFileLocation, file))
                return found;
        }
        return std::nullopt;
    }

    std::optional<QString> byIniFile(const QString& signature, const std::optional<FileSignature>& file)
    {
        for (const Record& r : rowsOf("IniLocator", "`FileName`, `Section`, `Key`, `Field`, `Type`", signature)) {
            // INI files of these searches lie in the Windows folder, as Windows keeps them.
            const std::optional<SearchedPlace> ini = FindSearchable(
                paths::specialFolderWindows(paths::SpecialFolder::Windows) + QLatin1Char('\\') + longName(r.text(1)));
            const std::optional<QByteArray> bytes =
                ini ? files::ReadWholeFileInFolder(ini->folder.get(), ini->name, tarn::text::kMaxIniFileBytes, nullptr)
                    : std::nullopt;
            std::optional<QString> value = bytes ? IniEntryValue(*bytes, r.text(2), r.text(3)) : std::nullopt;
            // A field counts from 1 among the value's comma-separated parts; 0 is the whole value.
            const int field = r.integer(4).value_or(0);
            if (value && field > 0) {
                const QStringList parts = value->split(QLatin1Char(','));
                value = field <= parts.size() ? std::optional(parts[field - 1].trimmed()) : std::nullopt;
            }
            if (!value)
                continue;
            const int type = r.integer(5).value_or(kFileLocation) & kLocationTypeBits;
            if (type == kRawValue && !file)
                return value;
            if (const auto found = atLocation(*value, type == kFolderLocation ? kFolderLocation : kFileLocation, file))
                return found;
        }
        return std::nullopt;
    }

    std::optional<QString> byFolderTree(const QString& signature, const std::optional<FileSignature>& file)
    {
        for (const Record& r : rowsOf("DrLocator", "`Parent`, `Path`, `Depth`", signature)) {
            const QString path = format_(r.text(2));
            const int depth = std::max(0, r.integer(3).value_or(0));
            // The folders the path lies below: the parent's, else every drive's root.
            QStringList bases;
            if (!r.text(1).isEmpty()) {
                const std::optional<QString> parent = find(r.text(1));
                const std::optional<SearchedPlace> place = parent ? FindSearchable(*parent) : std::nullopt;
                if (!place)
                    continue;
                // A parent that found a file stands for the folder that holds it.
                bases.append(place->isFolder() ? AsFolderPath(*parent)
                                               : parent->left(parent->size() - lastPart(*parent).size()));
            } else if (path.isEmpty()) {
                continue;
            } else if (!IsFullWindowsPath(path)) {
                bases = MachineDrives();
            }
            if (IsFullWindowsPath(path))
                bases.clear();
            if (const auto found = inTree(bases, path, depth, file))
                return found;
        }
        return std::nullopt;
    }

    // A folder path below one of the bases (or a full path), or a file of the signature
    // in that folder, down to `depth` levels of subfolders.
    static std::optional<QString> inTree(const QStringList& bases, const QString& path, int depth,
                                         const std::optional<FileSignature>& file)
    {
        const QStringList starts = bases.isEmpty() ? QStringList{path} : bases;
        for (const QString& start : starts) {
            if (file) {
                const std::optional<SearchedPlace> folder =
                    FindSearchable(bases.isEmpty() || path.isEmpty() ? start : start + path);
                const QString found =
                    folder && folder->isFolder() ? FindSignedFile(*folder, depth, *file) : QString();
                if (!found.isEmpty())
                    return paths::toWindows(found);
                continue;
            }
            if (bases.isEmpty() || path.isEmpty()) {
                if (const auto found = atLocation(start, kFolderLocation, std::nullopt))
                    return found;
                continue;
            }
            // A folder looked for by its path below the base or below its subfolders.
            const std::optional<SearchedPlace> base = FindSearchable(start);
            if (!base)
                continue;
            for (const QString& folder : FoldersToDepth(*base, depth))
                if (const auto found = atLocation(AsFolderPath(paths::toWindows(folder)) + path, kFolderLocation,
                                                  std::nullopt))
                    return found;
        }
        return std::nullopt;
    }

    registry::Registry& reg_;
    Database& db_;
    const std::function<QString(const QString&)>& format_;
    ComponentKeyPaths components_;
    QSet<QString> open_;
};

} // namespace

void runAppSearch(registry::Registry& reg, Database& db, QMap<QString, QString>& props,
                  const std::function<QString(const QString&)>& format)
{
    if (!db.tableExists(QStringLiteral("AppSearch")))
        return;
    Search search(reg, db, format);
    for (const Record& row : db.select(QStringLiteral("SELECT `Property`, `Signature_` FROM `AppSearch`")))
        if (const std::optional<QString> found = search.find(row.text(2)))
            props.insert(row.text(1), *found);
}

} // namespace tarn::installer
