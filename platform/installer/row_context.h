// What the installer's row families (folders, INI files, environment, ...) share with
// the installation run: the package, the properties, the components this run installs
// and removes, the journal every change goes through, and the product's record of what
// it holds, so that the removal can take it away again.
#pragma once

#include "platform/installer/install_journal.h"
#include "platform/installer/msi_database.h"
#include "platform/installer/package_model.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarn::installer {

struct RowContext {
    Database& db;
    const PackageModel& model;
    const QMap<QString, QString>& props;
    // Text of a row formatted as the installer formats it ("[PROPERTY]", "[#file]").
    std::function<QString(const QString&)> format;
    const QSet<QString>& installing; // the components installed (or kept) by this run
    const QSet<QString>& removing;   // the components of the product this run removes
    InstallJournal& journal;
    registry::Registry& reg; // to read; changes go through the journal
    // The product's record, Windows paths: "component<TAB>path" per file it holds, and
    // the folders it made; "component<TAB>root<TAB>key<TAB>name" per registry value.
    // An entry may be recorded more than once: the record drops repeats before it is
    // kept.
    QStringList& files;
    QStringList& folders;
    QStringList& values;
    // The package's folders (Directory key -> Windows path with a closing backslash).
    const QMap<QString, QString>& packageFolders;
    // Properties that a search or an upgrade row sets only when it finds something:
    // named by a row while unset, they name no folder (the row does nothing).
    const QSet<QString>& searchedProperties;

    // The folder a row names in a folder column, as a Windows path: a folder of the
    // Directory table, a standard folder property (WindowsFolder, TempFolder, ...) or a
    // property that holds a path, which takes the Directory table's spelling where it
    // lies in one of the package's folders (the folders made follow the package, not
    // the case a row gives). Empty for an empty name or a property without a value,
    // where Windows leaves the row alone; nullopt for a name that is none of these.
    std::optional<QString> folderNamed(const QString& name) const;
    // Records a file as the component's, so that its removal takes the file away.
    void recordFile(const QString& component, const QString& nativePath);
    // Records a registry value as the component's, so that its removal takes it away.
    void recordValue(const QString& component, registry::Root root, const QString& key, const QString& name);
};

// The reason a row is refused whose folder column holds `name`, which folderNamed()
// finds to be no folder and no property.
QString WhyNoFolderNamed(const QString& name);

// The folders up to the first existing one that placing something in `folder` makes,
// in their Windows form (native paths in, for the product's record).
QStringList missingFolders(const QString& folder);

// Whether a file name matches a pattern with "*" and "?", as Windows compares names
// (case-insensitively).
bool matchesWildcard(const QString& name, const QString& pattern);

} // namespace tarn::installer
