// Feeds arbitrary bytes to the INI reader.
#include "setup/files/ini_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    tarn::setup::FindIniValue(bytes, QStringLiteral("Main"), QStringLiteral("Port"));
    return 0;
}
