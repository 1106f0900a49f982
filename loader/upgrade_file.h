#pragma once
// Upgrade files: a scrambled header naming the file kind and the item count,
// then one scrambled line per regulator (serial, model, new style number).
#include <QByteArray>
#include <QList>
#include <QString>

namespace tarn::loader {

struct UpgradeItem {
    QString SerialNumber;
    QString ModelNumber;
    QString NewStyleNumber;
};

// The keys and step must be those of the tool that writes upgrade files, so
// they are settings rather than constants of this program.
struct ScramblerKeys {
    QByteArray header;
    QByteArray oddItem;
    QByteArray evenItem;
    int step = 0;
};

inline const QString kUpgradeFileMark = QStringLiteral("Corbin Radadivi Upgrade File");

struct UpgradeFileContent {
    bool valid = false;            // header recognised and count usable
    QList<UpgradeItem> items;      // only meaningful when valid
    QString unreadable;            // why the file could not be read at all; empty when it was
};

// Parses the bytes of a whole file. Lines end with LF (a CR before it is
// dropped); a count larger than the lines present keeps the lines present.
UpgradeFileContent parseUpgradeFile(const QByteArray& content, const ScramblerKeys& keys);

// An upgrade file holds one short line per setting: a few kilobytes.
inline constexpr qint64 kUpgradeFileSizeLimit = 1024 * 1024;

// Reads and parses a file; an unreadable file, one that is not a regular file and
// one larger than the limit read as not valid, with the reason in `unreadable`.
UpgradeFileContent readUpgradeFile(const QString& path, const ScramblerKeys& keys);

} // namespace tarn::loader
