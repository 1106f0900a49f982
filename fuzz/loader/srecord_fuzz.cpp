// Any bytes as a firmware image: the check must never crash, and what it accepts
// must be records only (type letter in either case, as written), each line free of line
// ends, ending with an end record.
#include "loader/srecord_check.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const tarn::loader::SRecordImage image = tarn::loader::checkSRecordImage(content);
    if (image.ok) {
        if (image.lines.isEmpty() || !image.error.isEmpty())
            std::abort();
        for (const QByteArray& line : image.lines) {
            if (!(line.startsWith('S') || line.startsWith('s')) || line.contains('\n') || line.contains('\r'))
                std::abort();
        }
        const char last = image.lines.back().at(1);
        if (last != '7' && last != '8' && last != '9')
            std::abort();
    } else if (image.error.isEmpty() || !image.lines.isEmpty()) {
        std::abort();
    }
    return 0;
}
