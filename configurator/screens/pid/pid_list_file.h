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
QString PidListFolder();

struct PidListRead {
    enum class Status { Read, Missing, Unreadable };
    Status status = Status::Missing;
    QStringList records;   // adapted to the current decimal separator, empty lines left out
};

// The records of the file's bytes (the system's 8-bit code page).
QStringList ParsePidList(const QByteArray& bytes, QChar decimalSeparator);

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
