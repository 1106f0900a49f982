#include "platform/files/held_name.h"

namespace tarn::files {

QString HeldName(int fd)
{
    return QStringLiteral("/proc/self/fd/") + QString::number(fd);
}

} // namespace tarn::files
