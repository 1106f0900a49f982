#pragma once
// Checks a firmware image before anything reaches the unit: the unit's flash is
// erased before the first record goes out, so a file that would stop half way
// must be refused while the unit is still intact.
#include <QByteArray>
#include <QList>
#include <QString>

namespace tarn::loader {

struct SRecordImage {
    bool ok = false;
    QString error;              // why the image was refused, for the user
    QList<QByteArray> lines;    // the records in file order, without line ends
    qint64 byteCount = 0;       // file length as read
};

// Every line must be a whole S-record ("S" or "s", known type, even hex, a count
// that matches, a correct checksum); data records before exactly one end record,
// nothing but blank lines after it, which are dropped.
SRecordImage checkSRecordImage(const QByteArray& content);

// The unit's whole flash written as S-records of 16 data bytes stays below 4 MB.
inline constexpr qint64 kSRecordFileSizeLimit = 16 * 1024 * 1024;

// Reads the whole file, then checks it; an unreadable file, one that is not a regular
// file and one larger than the limit are refused the same way.
SRecordImage readSRecordFile(const QString& path);

} // namespace tarn::loader
