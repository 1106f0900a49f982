#include "platform/files/new_file_mode.h"

#include <QFile>

#include <sys/stat.h>

namespace tarn::files {

namespace {

// The process's umask as the system reports it; setting and restoring it would change
// it for every thread meanwhile.
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(mask & 0777);
        }
    }
    // A system without the line: read by setting it, to the strictest value meanwhile,
    // so a file another thread makes in that moment is only more private.
    const mode_t mask = ::umask(0077);
    ::umask(mask);
    return mask;
}

} // namespace

mode_t NewFileMode(bool program)
{
    return (program ? 0777 : 0666) & ~currentUmask();
}

ModesForAllUsers::ModesForAllUsers(bool forAllUsers) : set_(forAllUsers)
{
    if (set_)
        before_ = ::umask(022);
}

ModesForAllUsers::~ModesForAllUsers()
{
    if (set_)
        ::umask(before_);
}

} // namespace tarn::files
