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
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    QString skipReason() const { return skipReason_; }
    QString path() const { return folder_.path(); }
    QString filePath(const QString& name) const { return folder_.filePath(name); }

    // Bytes a write may still claim.
    qint64 freeBytes() const;
    // Takes every free byte with a file of that name; true when the disk is full.
    bool fill(const QString& name = QStringLiteral("filler"));

private:
    QTemporaryDir folder_;
    bool mounted_ = false;
    QString skipReason_;
};
