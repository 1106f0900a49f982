// The instance data file lies in a folder of the user's; whatever it holds, reading it
// must not crash, and what reads back must write and read again unchanged.
#include "setup/shell/instance_data.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto parsed = tarn::setup::ParseInstanceData(bytes);
    if (!parsed)
        return 0;
    const QByteArray written = tarn::setup::SerializeInstanceData(*parsed);
    const auto again = tarn::setup::ParseInstanceData(written);
    if (!again || tarn::setup::SerializeInstanceData(*again) != written)
        std::abort();
    return 0;
}
