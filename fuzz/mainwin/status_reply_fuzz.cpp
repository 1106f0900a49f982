// The alarm poll's reading of a "STATUS" reply: any bytes from the regulator.
#include "configurator/mainwin/main_window_controller.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString reply = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    for (QChar separator : {QChar(u'.'), QChar(u',')}) {
        const QString status = tarn::mainwin::StatusTextFromReply(reply, separator);
        (void)tarn::mainwin::AlarmColourForStatus(status.toDouble());
    }
    return 0;
}
