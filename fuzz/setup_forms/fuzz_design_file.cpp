// Design files of the wizard dialogs, binary or text form: a damaged file is refused,
// never read past its end.
#include "setup/forms/form_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray contents(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto result = tarn::setup::forms::ReadDesignFile(contents);
    if (result.root)
        (void)result.root->property(QStringLiteral("Caption"));
    return 0;
}
