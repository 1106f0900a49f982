// Feeds arbitrary text to the condition-expression evaluator and its syntax check.
#include "setup/engine/expression.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)tarn::setup::Evaluate(text);
    (void)tarn::setup::IsValidExpression(text);
    return 0;
}
