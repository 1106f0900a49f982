// Feeds arbitrary bytes to the install-script reader and, when they read, looks every
// command's parameters up.
#include "setup/engine/script_error.h"
#include "setup/engine/script_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const tarn::setup::ScriptLists lists =
            tarn::setup::ParseInstallScript(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
        for (int i = 0; i < lists.commandCount(); ++i) {
            for (int k = 0; k < 4; ++k)
                (void)lists.parameter(i, k);
            (void)tarn::setup::GetCommandMediaId(lists, i, true);
        }
        (void)tarn::setup::LookupMediaPassword(lists, QStringLiteral("offline"));
    } catch (const tarn::setup::ScriptError&) {
    }
    return 0;
}
