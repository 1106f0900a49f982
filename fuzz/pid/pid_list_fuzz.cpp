// The PID list file as any bytes: its record check, its lines, the separator adaptation and the reading of
// each record back into the window's fields.
#include "configurator/screens/pid/pid_list_file.h"
#include "configurator/screens/pid/pid_record.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)tarn::screens::pid::IsPidListContent(bytes);
    for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
        for (const QString& record : tarn::screens::pid::ParsePidList(bytes, separator))
            (void)tarn::screens::pid::ReadPidRecord(record, separator);
    }
    return 0;
}
