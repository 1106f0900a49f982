// A small file system of a test's own: a tmpfs of a few hundred kilobytes mounted on a
// fresh folder, so that a test can fill it and watch what a program does on a full
// disk. Mounting needs root; elsewhere `mounted()` is false and `skipReason()` says why.
// The mount lives in a mount namespace of the test process where the system allows
// one, so it vanishes with the process even when a test crashes; it is unmounted when
// the object goes in any case.
#pragma once

#include <QString>
#include <QTemporaryDir>

class SmallFileSystem {
public:
    explicit SmallFileSystem(qint64 bytes);
    // Mounted on an existing empty folder of the test's choice instead, for a program
    // that puts its files at a place it decides itself.
    SmallFileSystem(qint64 bytes, const QString& mountPoint);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    // Enters the test process's own mount namespace now, as the first mount does. A
    // folder opened before (the machine root a program holds open for its whole run)
    // stays in the namespace it was opened in and does not see the mounts made after:
    // a test that mounts below such a root enters first, before the root is opened.
    static void EnterMountNamespace();

    bool mounted() const { return mounted_; }
    QString skipReason() const { return skipReason_; }
    QString path() const { return mountPoint_; }
    QString filePath(const QString& name) const { return mountPoint_ + QLatin1Char('/') + name; }

    // Bytes a write may still claim.
    qint64 freeBytes() const;
    // Takes every free byte with a file of that name; true when the disk is full.
    bool fill(const QString& name = QStringLiteral("filler"));

private:
    void mount(qint64 bytes);

    QTemporaryDir folder_;
    QString mountPoint_;
    bool mounted_ = false;
    QString skipReason_;
};
