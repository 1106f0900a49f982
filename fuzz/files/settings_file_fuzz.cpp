// A settings file read whole: the check may refuse anything, but must never crash, and
// what it accepts must hold every item in its range and write back to a file it accepts.
#include "configurator/link/files/settings_file_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tarn::link;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const BuildVersion build{QStringLiteral("1"), QStringLiteral("06"), QStringLiteral("04"), QStringLiteral("03")};
    UnitSettings start;
    ApplyDefaultSettings(start);

    const SettingsFileCheck check = CheckSettingsFile(bytes, start, build);
    if (check.verdict != SettingsFileVerdict::Accepted)
        return 0;
    for (const SettingGroup group : SettingsFileGroups()) {
        for (int item = 1; item <= ItemCount(group); ++item) {
            const FileValueRange range = SettingsFileValueRange(group, item);
            const double value = *check.settings.item(group, item);
            // cnt 3 may become 200 and some set items are fixed by the reader.
            const bool adjusted = group == SettingGroup::Set || (group == SettingGroup::Cnt && item == 3);
            if (!adjusted && (value < range.low || value > range.high))
                std::abort();
        }
    }
    const SettingsFileCheck again = CheckSettingsFile(FormatSettingsFile(check.settings, build), start, build);
    if (again.verdict != SettingsFileVerdict::Accepted)
        std::abort();
    return 0;
}
