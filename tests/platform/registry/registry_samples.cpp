/*
 * Builds a fresh list of named sample values on each call, covering every value type with its edge
 * cases: the empty default name, empty text and text holding a NUL, zero, all-bits and high-bit
 * integers, empty binary data, and multi-strings with empty entries or none. Tests write the whole
 * list under one key and compare it in order with what is read back. The names must therefore stay
 * distinct even without regard to case.
 */
#include "tests/platform/registry/registry_samples.h"

#include <limits>

using tarn::registry::Value;

std::vector<RegistrySample> registrySamples()
{
    return {
        {"", Value::fromString("the default value")},
        {"Text", Value::fromString("4800,N,8,1")},
        {"Empty text", Value::fromString("")},
        {"Unicode \u00c4\u00df\u4e2d", Value::fromString("\u00fcber \u20ac \U0001F600")},
        {"Text with NUL", Value::fromString(QString("a") + QChar(u'\0') + QString("b"))},
        {"Quote'; DROP TABLE keys; --", Value::fromString("\"';--")},
        {"Expand", Value::fromExpandString("%ProgramFiles%\\Tallis")},
        {"DWord zero", Value::fromDWord(0)},
        {"DWord all bits", Value::fromDWord(std::numeric_limits<quint32>::max())},
        {"DWord high bit", Value::fromDWord(0x80000000u)},
        {"QWord all bits", Value::fromQWord(std::numeric_limits<quint64>::max())},
        {"QWord high bit", Value::fromQWord(0x8000000000000000ull)},
        {"QWord one", Value::fromQWord(1)},
        {"Binary", Value::fromBinary(QByteArray("\x00\x01\xff\x00", 4))},
        {"Binary empty", Value::fromBinary(QByteArray())},
        {"Multi", Value::fromMultiString({"first", "second"})},
        {"Multi with empty texts", Value::fromMultiString({"", "middle", ""})},
        {"Multi one empty text", Value::fromMultiString({""})},
        {"Multi none", Value::fromMultiString({})},
    };
}
