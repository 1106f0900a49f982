// The machine's load as /proc/loadavg gives it, printed beside every figure: a time
// measured on a busy machine says little without it.
#pragma once

#include <QByteArray>
#include <QFile>

namespace tarn::bench {

inline QByteArray machineLoad()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("unknown");
}

} // namespace tarn::bench
