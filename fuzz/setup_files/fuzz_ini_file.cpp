// Feeds arbitrary bytes to the INI reader and writer; a write must keep the file
// readable and give back the value it set.
#include "setup/files/ini_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    tarn::setup::FindIniValue(bytes, QStringLiteral("Main"), QStringLiteral("Port"));
    const auto written = tarn::setup::SetIniValue(bytes, QStringLiteral("Main"), QStringLiteral("Port"), QStringLiteral("COM7"));
    if (written && tarn::setup::FindIniValue(*written, QStringLiteral("main"), QStringLiteral("PORT")) != QLatin1String("COM7"))
        std::abort();
    return 0;
}
