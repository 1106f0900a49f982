// The file versioning rules at work in one run: for each file of the package that finds
// a file already at its place, whether it replaces it (file_versioning_rules.h), from
// the package's File and MsiFileHash rows, the file there, and the product's record of
// what it installed (installed_file_record.h); and the record the run leaves.
#pragma once

#include "platform/installer/file_versioning_rules.h"
#include "platform/installer/installed_file_record.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace tarn::installer {

class Database;
struct PackageModel;

class FileReplacement {
public:
    struct Run {
        ReinstallMode mode;
        quint16 productLanguage = 0;
        QString packageCode;      // of the package this run places files from
        QStringList patches;      // package codes of the patches applied to the product before
        bool patch = false;       // the run applies a patch
        QStringList recordBefore; // the product's record (InstalledFileRecord lines)
        // The native place of a File row (for a companion file's parent); empty when the
        // run does not install it.
        std::function<QString(const QString& fileKey)> placeOf;
    };

    // The database is read from while the run places its files; the package's rows
    // are those read from it.
    FileReplacement(Database& db, const PackageModel& package, Run run);

    // Whether the package's file `fileKey` replaces what stands at `target` (native;
    // `windowsPath` as the product records it). Anything but a regular file there is left
    // to the placement, which says what it is.
    bool replaces(const QString& fileKey, const QString& target, const QString& windowsPath);
    // The file now named `name` in the native `folder` was placed by this run, or the one
    // there was kept. A folder's files pass the same folder: it is held once for them all.
    void placed(const QString& fileKey, const QString& windowsPath, const QString& folder, const QString& name);
    void kept(const QString& windowsPath);

    // The record the product keeps: the files placed as they are when it is asked for,
    // after the run's own later edits (INI rows) of them. Asked for once the placement
    // is over: what the placement read is let go.
    QStringList recordLines();

private:
    const QHash<QString, std::array<qint32, 4>>& hashes();
    std::optional<files::FileVersion> versionOnDisk(const QString& fileKey, const QString& target);

    Run run_;
    const PackageModel& package_;
    Database* db_; // until the hashes are read
    QHash<QString, std::array<qint32, 4>> hashes_; // MsiFileHash, by file key
    InstalledFileRecord before_, after_;
    struct Placed {
        QString folder, name; // native
    };
    QHash<QString, Placed> placed_; // by the Windows path
    // The versions found on disk before this run replaced anything: a companion
    // follows its parent as it was.
    QHash<QString, std::optional<files::FileVersion>> seen_;
};

} // namespace tarn::installer
