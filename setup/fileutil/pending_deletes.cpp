#include "setup/fileutil/pending_deletes.h"

#include "platform/paths/paths.h"
#include "setup/fileutil/file_system.h"
#include "setup/fileutil/script_file_access.h"

namespace tarn::setup {

namespace {

// A list larger than this is damaged, not a list of paths.
constexpr qint64 kMaxListBytes = 4 * 1024 * 1024;

// The list, or nothing when it is missing or no list (a pipe, a device, a file far
// too large, another account's link): every setup start reads it, so it must never
// hang or fill memory.
QByteArray readList(QStringList* left)
{
    bool missing = false;
    QString why;
    std::optional<QByteArray> list = ReadScriptFile(PendingDeletesFile(), kMaxListBytes, &why, &missing);
    if (!list && !missing && left)
        left->append(why);
    return list.value_or(QByteArray());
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
    QByteArray list = readList(nullptr);
    if (!list.isEmpty() && !list.endsWith('\n'))
        list += '\n';
    list += path.toUtf8() + '\n';
    WriteScriptFile(PendingDeletesFile(), list, nullptr);
}

QStringList CarryOutPendingDeletes()
{
    QStringList left;
    const QByteArray list = readList(&left);
    if (list.isEmpty())
        return left;
    QString why;
    if (!DeleteScriptEntry(PendingDeletesFile(), &why))
        left.append(why);
    for (const QByteArray& line : list.split('\n')) {
        const QString path = QString::fromUtf8(line.trimmed());
        if (path.isEmpty())
            continue;
        const QString native = NativePath(path);
        // The list lies in the machine root, where another account may write it: what it
        // names elsewhere is no file this program put aside.
        if (!InsideMachineRoot(native)) {
            left.append(path + QStringLiteral(": it is not below the machine root"));
            continue;
        }
        if (!DeleteScriptEntry(native, &why))
            left.append(why);
    }
    return left;
}

} // namespace tarn::setup
