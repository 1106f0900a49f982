#include "setup/fileutil/pending_deletes.h"

#include "platform/paths/paths.h"
#include "setup/fileutil/file_system.h"

#include "platform/files/whole_file.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace tarn::setup {

namespace {

// A list larger than this is damaged, not a list of paths.
constexpr qint64 kMaxListBytes = 4 * 1024 * 1024;

// The list, or nothing when it is missing or no list (a pipe, a device, a file far
// too large): every setup start reads it, so it must never hang or fill memory.
QByteArray readList()
{
    return tarn::files::ReadWholeFile(PendingDeletesFile(), kMaxListBytes).value_or(QByteArray());
}

} // namespace

QString PendingDeletesFile()
{
    return tarn::paths::machineRoot() + QStringLiteral("/pending-deletes.txt");
}

void DeleteFileAtReboot(const QString& path)
{
    if (path.isEmpty() || path.contains(u'\n') || path.contains(u'\r'))
        return;
    QByteArray list = readList();
    if (!list.isEmpty() && !list.endsWith('\n'))
        list += '\n';
    list += path.toUtf8() + '\n';
    tarn::files::WriteWholeFile(PendingDeletesFile(), list);
}

void CarryOutPendingDeletes()
{
    const QByteArray list = readList();
    QFile::remove(PendingDeletesFile());
    for (const QByteArray& line : list.split('\n')) {
        const QString path = QString::fromUtf8(line.trimmed());
        if (path.isEmpty())
            continue;
        const QString native = NativePath(path);
        if (native.isEmpty())
            continue;
        const QByteArray encoded = QFile::encodeName(native);
        struct stat st {};
        if (::lstat(encoded.constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            ::rmdir(encoded.constData());
        else
            ::unlink(encoded.constData());
    }
}

} // namespace tarn::setup
