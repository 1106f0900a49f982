// The PID list file: the records of the PID list, one per line (CR LF), in the common
// application-data folder under "Tallis\TarnQ750". The heading entry of the list is
// never written; there is no header, count or checksum.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

namespace tarn::screens::pid {

// The file as the writer names it ("PIDList.dat") and as the reader names it
// ("pidlist.dat"). Both reach the same file whichever case it has on disk.
QString PidListWritePath();
QString PidListReadPath();

// A list of thousands of records of about a hundred characters each stays far below.
inline constexpr qint64 PidListSizeLimit = 1024 * 1024;
// "Add to PID List" cuts a record to 105 characters; older lists may hold a little more.
inline constexpr qsizetype PidRecordMaxLength = 255;

struct PidListRead {
    // Missing: nothing stands at the name. Unreadable: something does, but it cannot be
    // read (refused on the way, no regular file, too large), said in `reason`;
    // Damaged: a line of it is no PID record. Neither changes the file.
    enum class Status { Read, Missing, Unreadable, Damaged };
    Status status = Status::Missing;
    QStringList records;   // adapted to the current decimal separator, empty lines left out
    QString reason;        // Unreadable: why
};

// The records of the file's bytes (the system's 8-bit code page).
QStringList ParsePidList(const QByteArray& bytes, QChar decimalSeparator);

// Whether every line that is not empty is a PID record as "Add to PID List" builds it:
// blanks, the record number, its point (or the comma a locale put in its place) and
// two blanks, then printable characters of the 8-bit code page, no longer than a
// record can be.
bool IsPidListContent(const QByteArray& bytes);

PidListRead ReadPidListFile(const QString& path, QChar decimalSeparator);

// The bytes of a file holding these records.
QByteArray EncodePidList(const QStringList& records);

// Writes the records whole or not at all (an existing file stays as it was when the
// write fails); makes the folder first. An empty list gives an empty file. False on
// failure.
bool WritePidListFile(const QString& path, const QStringList& records);

inline const QString PidSaveErrorText = QStringLiteral("PID values cannot be saved.");
inline const QString PidSaveErrorTitle = QStringLiteral("File Save Error");

} // namespace tarn::screens::pid
