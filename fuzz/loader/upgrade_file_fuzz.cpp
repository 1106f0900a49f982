// Any bytes as an upgrade file, read with fixed keys; also the scrambler's own
// promise that it never writes a byte that would break a line.
#include "loader/scramble_line.h"
#include "loader/upgrade_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const tarn::loader::ScramblerKeys keys{"Q7!harbour-lantern#21", "Odd:copper*kettle*20", "even/slate=river18", 37};
    const tarn::loader::UpgradeFileContent parsed = tarn::loader::parseUpgradeFile(content, keys);
    if (!parsed.valid && !parsed.items.isEmpty())
        std::abort();
    if (parsed.items.size() > content.count('\n') + 1)
        std::abort();

    const QByteArray line = content.left(content.indexOf('\n'));
    const QByteArray scrambled = tarn::loader::ScrambleLine(line, keys.oddItem, int(size));
    if (scrambled.size() != line.size())
        std::abort();
    if (line.size() >= 2) {
        for (qsizetype i = 0; i < scrambled.size(); ++i) {
            const char c = scrambled.at(i);
            if ((c == 0 || c == 9 || c == 10 || c == 13 || c == 26) && c != line.at(i))
                std::abort();
        }
    }
    return 0;
}
