// The components of the product being installed, as the feature tree, the disk-space
// texts and the instance data share them. Names at the same index belong together.
#pragma once

#include <QString>
#include <QStringList>

namespace tarn::setup {

struct ComponentModel {
    QStringList ComponentNames;
    QStringList ComponentSelected; // "TRUE" / "FALSE", one per name
    QStringList ComponentDescriptions; // one per name, padded with empty entries
    QStringList DeletedComponents;
    QStringList HiddenComponents;
    QStringList LockedComponents;
    QStringList ComponentSizes;    // name, size in bytes (decimal), ...
    qint64 baseSize = 0;           // bytes the installed selection already takes on the drive

    void clear() { *this = ComponentModel(); }
    // Adds a component that is not there yet (names compare without regard to case).
    void define(const QString& name, bool selected);
    int indexOf(const QString& name) const;
};

} // namespace tarn::setup
