// Test helper: a fresh machine root (TARN_ROOT) for one test, and files and folders
// made in it by their Windows paths.
#pragma once

#include "tests/setup/engine/printers.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tarn::setup::testing {

class MachineTree {
public:
    MachineTree();
    ~MachineTree();

    // A file with its folders; the contents as given.
    void file(const QString& windowsPath, const QByteArray& contents = "x");
    void folder(const QString& windowsPath);
    // A symbolic link at the Windows path to a native target.
    void link(const QString& windowsPath, const QString& nativeTarget);
    bool exists(const QString& windowsPath) const;
    QByteArray read(const QString& windowsPath) const;

    QString root() const { return m_dir.path(); }
    // A folder outside the machine root, for link targets.
    QString outside() const { return m_outside.path(); }

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_outside;
    QByteArray m_previousRoot;
};

} // namespace tarn::setup::testing
