// The metering and step-response record parsers on any reply text, in both decimal
// separators, and the lamps read from what they wrote.
#include "configurator/metering/metering_record.h"
#include "configurator/metering/status_lamps.h"
#include "configurator/metering/step_response_record.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tarn::metering;
    const QString reply = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    MeterScaling scaling;
    scaling.pt = 1.2;
    scaling.ct = 0.5;
    scaling.oneAmpInput = size % 2 == 0;
    for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
        std::array<QString, MeterTextCount> texts;
        ParseMeteringRecord(reply, scaling, separator, texts);
        std::array<QString, StepResponseValueCount> values;
        ApplyStepResponseUpdate(ParseStepResponseRecord(reply, scaling, separator), values, texts);
        MeteringAlarmLamps(TextNumber(texts[StatusTextIndex], separator));
        AnalysisAlarmLamps(TextNumber(values[4], separator));
        DecodeSwitchStates(TextNumber(texts[SwitchTextIndex], separator));
    }
    return 0;
}
