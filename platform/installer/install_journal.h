// What an installation changed, so that a cancelled, failed or killed run can be
// undone. Every change is written to the journal before it is made, in a private
// folder in the machine root (on the same file system as the installed files, so that
// keeping a file aside is a link or a rename): a run that dies leaves its journal, and
// the next run rolls it back (or, when the dead run had committed, only removes it).
// Paths in the journal are Windows paths, so a moved machine root keeps its journals.
#pragma once

#include "platform/registry/registry.h"

#include <QFile>
#include <QString>
#include <QVector>

#include <memory>

namespace tarn::installer {

class InstallJournal {
public:
    explicit InstallJournal(registry::Registry& reg);
    ~InstallJournal(); // rolls back unless committed

    bool isReady() const;
    QString error() const { return error_; }
    // The run's private folder (native): the package's files are unpacked there.
    QString folder() const { return folder_; }

    // Creates the folder and its missing parents (native path).
    bool makeFolder(const QString& folder);
    // Puts `source`'s bytes at `target` whole: written beside the target and renamed
    // over it, so the old file stays in place until the new one takes its name (it is
    // kept for the roll-back). A source inside folder() is moved, not copied.
    bool placeFile(const QString& source, const QString& target);
    bool placeBytes(const QByteArray& bytes, const QString& target);
    // Moves the file aside; true when it is gone (also when it was not there).
    bool removeFile(const QString& target);
    // Removes the folder when it is empty (no roll-back needed: it is made again).
    void removeEmptyFolder(const QString& folder);

    bool setValue(registry::Root root, const QString& key, const QString& name, const registry::Value& value);
    bool deleteValue(registry::Root root, const QString& key, const QString& name);

    void commit();
    void rollback();

    // Rolls back (or finishes) the journals of runs that died, and removes their
    // folders. Each run does this before its own changes.
    static void RecoverDeadRuns(registry::Registry& reg);

private:
    struct Entry {
        QStringList fields;
    };
    bool note(const QStringList& fields);
    QString keepAside(const QString& target, bool link);
    bool writeBeside(const QString& target, const std::function<bool(QFile&)>& fill, QString* temp);
    bool putInPlace(const QString& temp, const QString& target);

    registry::Registry& reg_;
    QString folder_;
    std::unique_ptr<QFile> lock_; // held while the run lives
    std::unique_ptr<QFile> log_;
    QVector<Entry> entries_;
    int asideCount_ = 0;
    bool done_ = false;
    QString error_;
};

} // namespace tarn::installer
