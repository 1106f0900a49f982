// What the installer placed of each file of a product: its size and modification time
// as they were once the file took its name, and the package that placed it (the
// product's own, or a patch's). Kept with the product, so that a later run tells a
// file the user changed since from the one it installed.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

#include <sys/stat.h>

namespace tarn::installer {

struct InstalledFileState {
    qint64 size = 0;
    qint64 modifiedNs = 0; // nanoseconds since the epoch
    QString packageCode;   // of the package that placed the file

    static InstalledFileState of(const struct stat& status, const QString& packageCode);
    // Whether the file now there is still the one placed.
    bool sameAs(const struct stat& status) const;
};

class InstalledFileRecord {
public:
    // The product's registry value that holds the record.
    static QString valueName();
    // From the value's lines ("Windows path<TAB>size<TAB>time<TAB>package code"); lines
    // that cannot be read are left out, as files never recorded.
    static InstalledFileRecord fromLines(const QStringList& lines);
    QStringList lines() const;

    std::optional<InstalledFileState> find(const QString& windowsPath) const;
    void set(const QString& windowsPath, const InstalledFileState& state);
    // The path as the record holds it where it is the same to the letter, else
    // `windowsPath`: a path shared with the record rather than held a second time.
    const QString& heldPath(const QString& windowsPath) const;

    // A Windows path as the record's key: paths name a file whatever their case, so two
    // paths are the same key when their lower-case forms are the same. The path is held
    // once, as given, not beside a lower-case copy: a record holds a path for each of a
    // product's files.
    struct Key {
        QString path;
    };

private:
    QHash<Key, InstalledFileState> states_;
};

bool operator==(const InstalledFileRecord::Key& a, const InstalledFileRecord::Key& b);
size_t qHash(const InstalledFileRecord::Key& key, size_t seed = 0);

} // namespace tarn::installer
