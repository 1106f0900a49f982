/*
 * Gives a handle's /proc name, and asks readlink where its file lies now.
 */
#include "platform/files/held_name.h"

#include <QByteArray>
#include <QFile>

#include <climits>
#include <unistd.h>

namespace tarn::files {

QString HeldName(int fd)
{
    return QStringLiteral("/proc/self/fd/") + QString::number(fd);
}

QString WhereHeld(int fd)
{
    const QByteArray link = QFile::encodeName(HeldName(fd));
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    // A link that fills the whole buffer may be cut short, so it is treated as unreadable.
    if (length <= 0 || length >= ssize_t(sizeof target))
        return QStringLiteral("the file held as ") + QFile::decodeName(link);
    return QFile::decodeName(QByteArray(target, int(length)));
}

} // namespace tarn::files
