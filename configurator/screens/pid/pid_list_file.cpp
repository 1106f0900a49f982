#include "configurator/screens/pid/pid_list_file.h"

#include "configurator/link/common/file_routines.h"
#include "configurator/link/common/whole_file.h"
#include "configurator/screens/pid/pid_record.h"
#include "platform/paths/paths.h"

#include <QFile>
#include <QFileInfo>

namespace tarn::screens::pid {

namespace {

QString InCommonData(const QString& relative)
{
    const QString common = tarn::paths::specialFolderWindows(tarn::paths::SpecialFolder::CommonAppData);
    return tarn::paths::toNative(common + QStringLiteral("\\Tallis\\TarnQ750") + relative);
}

} // namespace

QString PidListFolder()
{
    return InCommonData(QString());
}

QString PidListWritePath()
{
    return InCommonData(QStringLiteral("\\PIDList.dat"));
}

QString PidListReadPath()
{
    return InCommonData(QStringLiteral("\\pidlist.dat"));
}

QStringList ParsePidList(const QByteArray& bytes, QChar decimalSeparator)
{
    QStringList records;
    // A line ends at LF; the CR before it belongs to the line end. A last line without
    // its end still counts.
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        qsizetype stop = end;
        if (stop > start && bytes.at(stop - 1) == '\r')
            --stop;
        const QString line = QString::fromLatin1(bytes.constData() + start, stop - start);
        if (!line.isEmpty())
            records.append(AdaptDecimalSeparator(line, decimalSeparator));
        start = end + 1;
    }
    return records;
}

PidListRead ReadPidListFile(const QString& path, QChar decimalSeparator)
{
    PidListRead read;
    if (path.isEmpty() || !tarn::link::FileExists(path))
        return read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.status = PidListRead::Status::Unreadable;
        return read;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        read.status = PidListRead::Status::Unreadable;
        return read;
    }
    read.records = ParsePidList(bytes, decimalSeparator);
    read.status = PidListRead::Status::Read;
    return read;
}

QByteArray EncodePidList(const QStringList& records)
{
    QByteArray bytes;
    for (const QString& record : records) {
        bytes += record.toLatin1();
        bytes += "\r\n";
    }
    return bytes;
}

bool WritePidListFile(const QString& path, const QStringList& records)
{
    if (path.isEmpty())
        return false;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir() && !tarn::link::CreateFolderPath(folder))
        return false;
    return tarn::link::WriteWholeFile(path, EncodePidList(records));
}

} // namespace tarn::screens::pid
