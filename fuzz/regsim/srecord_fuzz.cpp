// S-record lines as a boot loader receives them.
#include "tools/regsim/srecord.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString error;
    const auto record = tarn::regsim::parseSRecord(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), &error);
    if (record && record->data.size() > 255)
        __builtin_trap(); // a record's count byte cannot describe more
    return 0;
}
