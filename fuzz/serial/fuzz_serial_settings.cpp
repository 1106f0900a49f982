// Any text either is refused or is a settings text that writes back as itself (up to
// the case of the parity letter) and reads again as the same settings.
#include "platform/serial/port_settings.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<tarn::serial::PortSettings> parsed = tarn::serial::parseSettings(text, &error);
    if (!parsed) {
        if (error.isEmpty())
            std::abort(); // a refusal must say why
        return 0;
    }
    const QString written = parsed->text();
    if (written.compare(text, Qt::CaseInsensitive) != 0)
        std::abort(); // accepted something that is not exactly the settings form
    const std::optional<tarn::serial::PortSettings> again = tarn::serial::parseSettings(written);
    if (!again || !(*again == *parsed))
        std::abort();
    return 0;
}
