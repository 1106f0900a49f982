/*
 * Builds Values one type at a time, each factory setting the type and only its matching member,
 * and renders a Value into the flat bytes the registry calls return.
 */
#include "platform/registry/registry.h"

#include <QtEndian>

namespace tarn::registry {

Value Value::fromString(const QString& text)
{
    Value v;
    v.type = ValueType::String;
    v.text = text;
    return v;
}

Value Value::fromExpandString(const QString& text)
{
    Value v;
    v.type = ValueType::ExpandString;
    v.text = text;
    return v;
}

Value Value::fromMultiString(const QStringList& strings)
{
    Value v;
    v.type = ValueType::MultiString;
    v.strings = strings;
    return v;
}

Value Value::fromDWord(quint32 number)
{
    Value v;
    v.type = ValueType::DWord;
    v.dword = number;
    return v;
}

Value Value::fromQWord(quint64 number)
{
    Value v;
    v.type = ValueType::QWord;
    v.qword = number;
    return v;
}

Value Value::fromBinary(const QByteArray& bytes)
{
    Value v;
    v.type = ValueType::Binary;
    v.bytes = bytes;
    return v;
}

QByteArray Value::rawBytes() const
{
    QByteArray raw;
    switch (type) {
    case ValueType::String:
    case ValueType::ExpandString:
        raw = text.toUtf8();
        raw.append('\0');
        break;
    case ValueType::MultiString:
        for (const QString& s : strings) {
            raw.append(s.toUtf8());
            raw.append('\0');
        }
        // The extra NUL closes the list: {"a", ""} gives 'a', NUL, NUL, NUL, and an empty list
        // gives a single NUL.
        raw.append('\0');
        break;
    case ValueType::DWord:
        raw.resize(4);
        // DWord 1 becomes the bytes 01 00 00 00 on any host.
        qToLittleEndian(dword, raw.data());
        break;
    case ValueType::QWord:
        raw.resize(8);
        qToLittleEndian(qword, raw.data());
        break;
    case ValueType::Binary:
        // Binary data gets no terminator; an empty value gives zero bytes.
        raw = bytes;
        break;
    }
    return raw;
}

} // namespace tarn::registry
