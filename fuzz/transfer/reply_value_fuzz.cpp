// A regulator reply taken into the settings model, and box texts read the strict way:
// neither may crash, and a stored item must stay inside its group.
#include "configurator/link/transfer/setting_values.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int group = 1 + data[0] % 9;
    const int item = data[1] % 20;
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    tarn::link::UnitSettings settings;
    const auto g = tarn::link::SettingGroup(group);
    tarn::link::StoreReplyValue(settings, g, item, text, u'.');
    tarn::link::StoreReplyValue(settings, g, item, text, u',');
    (void)tarn::link::WireValue(settings, g, item);

    for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
        if (const auto number = tarn::link::LocaleNumber(text, separator)) {
            if (std::isnan(*number))
                std::abort();
            (void)tarn::link::BoxValueText(*number, 100, separator);
            (void)tarn::link::ScaledInteger(*number, 1000);
        }
    }
    return 0;
}
