// Whatever arrives on the line: bytes through line assembly, the application's commands
// and the boot loader, with a fault shaping each answer.
#include "tools/regsim/fault_rules.h"
#include "tools/regsim/regulator.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tarn::regsim;
    // The first byte picks the start mode and a fault, so both dialects and every shape
    // get their share of inputs.
    if (size == 0)
        return 0;
    static const char* const specs[] = {"mode=silent", "mode=split;ms=5", "mode=late;ms=5", "mode=banner",
                                        "mode=noise", "mode=delay;ms=1", "mode=reply;text=x", "mode=reject"};
    const uint8_t selector = data[0];
    Regulator regulator(Identity{}, (selector & 0x80) != 0 ? Mode::BootLoader : Mode::Application);
    const auto rule = parseFaultSpec(QString::fromLatin1(specs[selector & 7]), nullptr);
    for (size_t i = 1; i < size; ++i) {
        if (const auto line = regulator.take(static_cast<char>(data[i]))) {
            Reply reply = regulator.answer(*line);
            if (rule && (selector & 0x40) != 0)
                reply = applyFault(*rule, std::move(reply));
            (void)flatten(reply);
        }
    }
    (void)regulator.toJson();
    return 0;
}
