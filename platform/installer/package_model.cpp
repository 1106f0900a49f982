/*
 * Loads the installer tables that a run reads into one PackageModel in a single pass. Each table's
 * rows are selected and their fields are mapped by column position into plain row structs; a
 * missing optional table leaves its part empty. The execute sequence is then sorted and the key
 * indexes are built last. A key lookup goes through a hash from the key to the row's position in
 * its vector, so the indexes hold only while those vectors stay as they were when indexRows ran.
 */
#include "platform/installer/package_model.h"

namespace tarn::installer {

namespace {

// Returns a pointer into the vector itself; it stays valid only while that vector is not changed.
template <typename Row>
const Row* rowAt(const QVector<Row>& rows, const QHash<QString, qsizetype>& index, const QString& key)
{
    const auto at = index.constFind(key);
    return at == index.cend() ? nullptr : &rows[*at];
}

// The contains check keeps the first position of each key: keys A, B, A give A→0 and B→1.
template <typename Row>
QHash<QString, qsizetype> positionsByKey(const QVector<Row>& rows)
{
    QHash<QString, qsizetype> index;
    index.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (!index.contains(rows[i].key))
            index.insert(rows[i].key, i);
    return index;
}

} // namespace

const ComponentRow* PackageModel::component(const QString& key) const
{
    return rowAt(components, componentAt_, key);
}

const FileRow* PackageModel::file(const QString& key) const
{
    return rowAt(files, fileAt_, key);
}

const FeatureRow* PackageModel::feature(const QString& key) const
{
    return rowAt(features, featureAt_, key);
}

// A KeyPath that names a file of another component, or names no file at all, gives nullptr.
const FileRow* PackageModel::keyFile(const ComponentRow& component) const
{
    const FileRow* f = file(component.keyPath);
    return f && f->component == component.key ? f : nullptr;
}

void PackageModel::indexRows()
{
    componentAt_ = positionsByKey(components);
    fileAt_ = positionsByKey(files);
    featureAt_ = positionsByKey(features);
}

// Splits at the first bar: "PROGRA~1|Program Files" gives "Program Files". Text without a bar
// comes back whole.
QString longName(const QString& text)
{
    const int bar = text.indexOf(QLatin1Char('|'));
    return bar >= 0 ? text.mid(bar + 1) : text;
}

// Keeps the part before the first colon, then its long name: "ABC~1|Abc Folder:SRC" gives "Abc
// Folder". A "." target stays ".".
QString targetFolderName(const QString& defaultDir)
{
    return longName(defaultDir.section(QLatin1Char(':'), 0, 0));
}

namespace {

// Rows of an optional table: a package without the table has none.
QVector<Record> rowsOf(Database& db, const QString& table, const QString& columns)
{
    if (!db.tableExists(table))
        return {};
    return db.select(QStringLiteral("SELECT %1 FROM `%2`").arg(columns, table));
}

} // namespace

std::optional<PackageModel> loadPackage(Database& db, QString* error)
{
    // Only these two tables are required; every other table may be absent.
    if (!db.tableExists(QStringLiteral("Property")) || !db.tableExists(QStringLiteral("Directory"))) {
        if (error)
            *error = QStringLiteral("The installer package has no Property or Directory table");
        return std::nullopt;
    }
    PackageModel m;
    for (const Record& r : rowsOf(db, QStringLiteral("Property"), QStringLiteral("`Property`, `Value`")))
        m.properties.insert(r.text(1), r.text(2));
    for (const Record& r :
         rowsOf(db, QStringLiteral("Directory"), QStringLiteral("`Directory`, `Directory_Parent`, `DefaultDir`")))
        m.directories.insert(r.text(1), DirectoryRow{r.text(1), r.text(2), targetFolderName(r.text(3))});
    for (const Record& r : rowsOf(db, QStringLiteral("Component"),
                                  QStringLiteral("`Component`, `ComponentId`, `Directory_`, `Attributes`, "
                                                 "`Condition`, `KeyPath`")))
        m.components.append(ComponentRow{r.text(1), r.text(2), r.text(3), r.text(5), r.text(6), r.integer(4).value_or(0)});
    for (const Record& r : rowsOf(db, QStringLiteral("File"),
                                  QStringLiteral("`File`, `Component_`, `FileName`, `FileSize`, `Sequence`, "
                                                 "`Version`, `Language`, `Attributes`")))
        m.files.append(FileRow{r.text(1), r.text(2), longName(r.text(3)), r.integer(4).value_or(0),
                               r.integer(5).value_or(0), r.integer(8).value_or(0), r.text(6), r.text(7)});
    for (const Record& r : rowsOf(db, QStringLiteral("Registry"),
                                  QStringLiteral("`Registry`, `Root`, `Key`, `Name`, `Value`, `Component_`"))) {
        RegistryRow row;
        row.key = r.text(1);
        // A null Root becomes -1, which keeps it apart from root 0. Because text() gives "" for
        // null, hasName and hasValue record whether the field was null, separately from an empty
        // text.
        row.root = r.integer(2).value_or(-1);
        row.path = r.text(3);
        row.hasName = !r.isNull(4);
        row.name = r.text(4);
        row.hasValue = !r.isNull(5);
        row.value = r.text(5);
        row.component = r.text(6);
        m.registry.append(row);
    }
    for (const Record& r :
         rowsOf(db, QStringLiteral("Feature"), QStringLiteral("`Feature`, `Feature_Parent`, `Level`")))
        m.features.append(FeatureRow{r.text(1), r.text(2), r.integer(3).value_or(0)});
    for (const Record& r :
         rowsOf(db, QStringLiteral("FeatureComponents"), QStringLiteral("`Feature_`, `Component_`")))
        m.featureComponents.insert(r.text(1), r.text(2));
    for (const Record& r : rowsOf(db, QStringLiteral("Shortcut"),
                                  QStringLiteral("`Shortcut`, `Directory_`, `Name`, `Component_`, `Target`, "
                                                 "`Arguments`, `Description`, `WkDir`, `Icon_`")))
        m.shortcuts.append(ShortcutRow{r.text(1), r.text(2), longName(r.text(3)), r.text(4), r.text(5), r.text(6),
                                       r.text(7), r.text(8), r.text(9)});
    // Icon data is a stream column, so it is read through a view and fetchedStream. An icon whose
    // stream cannot be read is left out, and a failed execute leaves no icons.
    if (db.tableExists(QStringLiteral("Icon"))) {
        // Icon files are small: read whole, for the desktop entries' pictures.
        std::optional<View> icons = db.openView(QStringLiteral("SELECT `Name`, `Data` FROM `Icon`"));
        if (icons && icons->execute())
            while (const std::optional<Record> r = icons->fetch())
                if (const std::optional<QByteArray> data = icons->fetchedStream(2))
                    m.icons.insert(r->text(1), *data);
    }
    for (const Record& r :
         rowsOf(db, QStringLiteral("Media"), QStringLiteral("`DiskId`, `LastSequence`, `Cabinet`")))
        m.media.append(MediaRow{r.integer(1).value_or(0), r.integer(2).value_or(0), r.text(3)});
    // Only InstallExecuteSequence is kept with its conditions and numbers; the pass below gathers
    // just the action names from all five tables, duplicates included.
    for (const Record& r : rowsOf(db, QStringLiteral("InstallExecuteSequence"),
                                  QStringLiteral("`Action`, `Condition`, `Sequence`")))
        m.executeSequence.append(ActionRow{r.text(1), r.text(2), r.integer(3).value_or(0)});
    for (const char* table : {"InstallExecuteSequence", "InstallUISequence", "AdminExecuteSequence",
                              "AdminUISequence", "AdvtExecuteSequence"})
        for (const Record& r : rowsOf(db, QString::fromLatin1(table), QStringLiteral("`Action`")))
            m.sequencedActions.append(r.text(1));
    // The sort is stable, so actions with equal sequence numbers keep the order the table returned
    // them in.
    std::stable_sort(m.executeSequence.begin(), m.executeSequence.end(),
              [](const ActionRow& a, const ActionRow& b) { return a.sequence < b.sequence; });
    for (const Record& r :
         rowsOf(db, QStringLiteral("CustomAction"), QStringLiteral("`Action`, `Type`, `Source`, `Target`")))
        m.customActions.insert(r.text(1), CustomActionRow{r.text(1), r.text(3), r.text(4), r.integer(2).value_or(0)});
    // Summary property 9, the revision number, holds the package code; it is empty when absent.
    m.packageCode = db.summaryText(9).value_or(QString());
    // Runs last, once every vector it indexes is complete.
    m.indexRows();
    return m;
}

} // namespace tarn::installer
