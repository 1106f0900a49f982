#include "platform/serial/device_path.h"

#include "platform/paths/paths.h"

#include <QFileInfo>

namespace tarn::serial {

QString devicePathForPort(int n)
{
    if (n < kFirstPort || n > kLastPort)
        return {};
    const QString link = paths::machineRoot() + QStringLiteral("/dosdevices/com") + QString::number(n);
    const QFileInfo info(link);
    if (info.isSymLink() || info.exists())
        return link;
    return QStringLiteral("/dev/ttyS") + QString::number(n - 1);
}

} // namespace tarn::serial
