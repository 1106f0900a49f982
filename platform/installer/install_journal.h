// What an installation changed, so that a cancelled or failed run can be undone:
// replaced and removed files are moved aside (in a private folder on the machine
// root's file system) until the run is committed; created folders and registry values
// are noted with what they held before.
#pragma once

#include "platform/registry/registry.h"

#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include <functional>
#include <memory>

namespace tarn::installer {

class InstallJournal {
public:
    explicit InstallJournal(registry::Registry& reg);
    ~InstallJournal(); // rolls back unless committed

    bool isReady() const;
    QString error() const { return error_; }

    // Creates the folder and its missing parents (native path).
    bool makeFolder(const QString& folder);
    // Writes `source`'s bytes to `target` whole (temporary file + rename); a file that was
    // there is kept aside for the roll-back.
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

private:
    void noteUndo(std::function<void()> undo) { undo_.append(std::move(undo)); }
    QString keepAside(const QString& target);

    registry::Registry& reg_;
    std::unique_ptr<QTemporaryDir> aside_;
    QVector<std::function<void()>> undo_;
    int asideCount_ = 0;
    bool done_ = false;
    QString error_;
};

} // namespace tarn::installer
