/*
 * Turns a port number into a device path: dosdevices/comN under each root PortLinkRoots gives, in
 * order, else /dev/ttyS<n-1>, so COM1 without any link gives /dev/ttyS0.
 */
#include "platform/serial/device_path.h"

#include "platform/paths/account_part.h"
#include "platform/paths/paths.h"

#include <QFileInfo>

namespace tarn::serial {

QString devicePathForPort(int n)
{
    if (n < kFirstPort || n > kLastPort)
        return {};
    for (const QString& root : PortLinkRoots()) {
        const QString link = root + QStringLiteral("/dosdevices/com") + QString::number(n);
        const QFileInfo info(link);
        // exists() follows the link, so a link that points nowhere is only seen through
        // isSymLink().
        if (info.isSymLink() || info.exists())
            return link;
    }
    return QStringLiteral("/dev/ttyS") + QString::number(n - 1);
}

QStringList PortLinkRoots()
{
    const QString machine = paths::machineRoot();
    const QString own = paths::AccountRoot();
    if (own.isEmpty() || own == machine)
        return {machine};
    return {own, machine};
}

} // namespace tarn::serial
