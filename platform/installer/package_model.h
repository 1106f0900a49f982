// The tables of an installer package that an installation reads, loaded once.
#pragma once

#include "platform/installer/msi_database.h"

#include <QHash>
#include <QMap>
#include <QMultiHash>
#include <QString>
#include <QVector>

#include <optional>

namespace tarn::installer {

struct DirectoryRow {
    QString key, parent, name; // name: the target part's long name; "." for the parent itself
};
struct ComponentRow {
    QString key, id, directory, condition, keyPath;
    int attributes = 0;
};
struct FileRow {
    QString key, component, name;
    qint64 size = 0;
    int sequence = 0;
    int attributes = 0;
    QString version, language; // as the row holds them: a version, or a companion's parent
};
struct RegistryRow {
    QString key, path, name, value, component;
    int root = 0;
    bool hasName = false, hasValue = false;
};
struct FeatureRow {
    QString key, parent;
    int level = 0;
};
struct ShortcutRow {
    QString key, directory, name, component, target, arguments, description, workingDirectory;
    QString icon; // a key of the Icon table; empty: none
};
struct MediaRow {
    int diskId = 0, lastSequence = 0;
    QString cabinet;
};
struct ActionRow {
    QString action, condition;
    int sequence = 0;
};
struct CustomActionRow {
    QString action, source, target;
    int type = 0;
};

struct PackageModel {
    QMap<QString, QString> properties; // the Property table
    QMap<QString, DirectoryRow> directories;
    QVector<ComponentRow> components;
    QVector<FileRow> files;
    QVector<RegistryRow> registry;
    QVector<FeatureRow> features;
    QMultiHash<QString, QString> featureComponents; // feature -> component
    QVector<ShortcutRow> shortcuts;
    QVector<MediaRow> media;
    QVector<ActionRow> executeSequence;
    QStringList sequencedActions; // the actions of every sequence table
    QMap<QString, CustomActionRow> customActions;
    QMap<QString, QByteArray> icons; // the Icon table: name -> the icon file
    QString packageCode; // summary information revision number

    // The rows by their keys, as the tables' primary keys name them (case counts). A
    // package's rows are looked up once for each file it holds: the lookups go through
    // indexes made once the rows are read (indexRows), not through the rows.
    const ComponentRow* component(const QString& key) const;
    const FileRow* file(const QString& key) const;
    const FeatureRow* feature(const QString& key) const;
    // The component's key file, when its KeyPath names a file of that component.
    const FileRow* keyFile(const ComponentRow& component) const;
    // Makes the indexes of the rows read. Where two rows share a key, the first is
    // the one found.
    void indexRows();

private:
    QHash<QString, qsizetype> componentAt_, fileAt_, featureAt_; // key -> the row's position
};

// "short|long" -> "long". A colon is no separator in a file name: a name that holds
// one is kept whole, for the checks to refuse.
QString longName(const QString& text);

// A Directory row's DefaultDir, "target:source" with each part "short|long": the
// target's long name.
QString targetFolderName(const QString& defaultDir);

std::optional<PackageModel> loadPackage(Database& db, QString* error);

} // namespace tarn::installer
