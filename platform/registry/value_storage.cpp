/*
 * Converts between a Value and a pair of SQLite columns: an integer type code and data whose
 * storage class follows the type. Callers check unstorableReason() before writing, bindValue()
 * fills the two statement parameters, and readValue() rebuilds the Value from a result row,
 * refusing any row whose storage class or contents do not fit its type code.
 */
#include "platform/registry/value_storage.h"

#include <sqlite3.h>

#include <limits>

namespace tarn::registry {

namespace {

// A multi-string is held as its texts in UTF-8, each followed by a NUL; a text may be
// empty, so the count of NULs is the count of texts.
QByteArray packStrings(const QStringList& strings)
{
    // A product's record holds a line for each of its files: sized once for texts of
    // ASCII, rather than copied over as it grows.
    qsizetype size = 0;
    for (const QString& s : strings)
        size += s.size() + 1;
    QByteArray packed;
    packed.reserve(size);
    for (const QString& s : strings) {
        packed.append(s.toUtf8());
        packed.append('\0');
    }
    return packed;
}

std::optional<QStringList> unpackStrings(const QByteArray& packed)
{
    // A packed list must end in a NUL, which also means indexOf below always finds one: "a\0\0"
    // reads as start 0 to 1 giving "a", then 2 to 2 giving "", then stops at 3.
    if (!packed.isEmpty() && !packed.endsWith('\0'))
        return std::nullopt;
    QStringList strings;
    qsizetype start = 0;
    while (start < packed.size()) {
        const qsizetype end = packed.indexOf('\0', start);
        strings.append(QString::fromUtf8(packed.constData() + start, end - start));
        start = end + 1;
    }
    return strings;
}

bool isKnownType(qint64 type)
{
    switch (type) {
    case qint64(ValueType::String):
    case qint64(ValueType::ExpandString):
    case qint64(ValueType::Binary):
    case qint64(ValueType::DWord):
    case qint64(ValueType::MultiString):
    case qint64(ValueType::QWord):
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<QString> unstorableReason(const Value& value)
{
    // The enum field can hold any quint32 cast to ValueType, so the code is checked against the
    // six known ones.
    if (!isKnownType(qint64(value.type)))
        return QStringLiteral("unknown value type %1").arg(quint32(value.type));
    if (value.type == ValueType::MultiString) {
        for (const QString& s : value.strings) {
            // NUL is the separator in the packed form, so "a\0b" would read back as two texts "a"
            // and "b".
            if (s.contains(QChar(u'\0')))
                return QStringLiteral("a text of a multi-string value may not hold a NUL character");
        }
    }
    return std::nullopt;
}

void bindValue(Statement& statement, int typeParameter, int dataParameter, const Value& value)
{
    statement.bind(typeParameter, qint64(value.type));
    switch (value.type) {
    case ValueType::String:
    case ValueType::ExpandString:
        statement.bind(dataParameter, value.text);
        break;
    case ValueType::MultiString:
        statement.bindBlob(dataParameter, packStrings(value.strings));
        break;
    case ValueType::DWord:
        // A DWord fits a signed 64-bit integer unchanged, so 4294967295 is stored as that positive
        // number.
        statement.bind(dataParameter, qint64(value.dword));
        break;
    case ValueType::QWord:
        // Kept as the signed integer with the same bits; read back the same way.
        statement.bind(dataParameter, static_cast<qint64>(value.qword));
        break;
    case ValueType::Binary:
        statement.bindBlob(dataParameter, value.bytes);
        break;
    }
}

std::optional<Value> readValue(const Statement& statement, int typeColumn, int dataColumn)
{
    // A missing or non-integer type code makes the row unreadable rather than guessed.
    if (statement.columnType(typeColumn) != SQLITE_INTEGER)
        return std::nullopt;
    const qint64 type = statement.columnInt(typeColumn);
    const int storage = statement.columnType(dataColumn);
    switch (type) {
    case qint64(ValueType::String):
    case qint64(ValueType::ExpandString):
        if (storage != SQLITE_TEXT)
            return std::nullopt;
        return type == qint64(ValueType::String) ? Value::fromString(statement.columnText(dataColumn))
                                                 : Value::fromExpandString(statement.columnText(dataColumn));
    case qint64(ValueType::MultiString): {
        if (storage != SQLITE_BLOB)
            return std::nullopt;
        const auto strings = unpackStrings(statement.columnBlob(dataColumn));
        if (!strings)
            return std::nullopt;
        return Value::fromMultiString(*strings);
    }
    case qint64(ValueType::DWord): {
        if (storage != SQLITE_INTEGER)
            return std::nullopt;
        const qint64 n = statement.columnInt(dataColumn);
        // The column is a 64-bit integer, so a row holding -1 or 4294967296 is refused rather than
        // truncated.
        if (n < 0 || n > qint64(std::numeric_limits<quint32>::max()))
            return std::nullopt;
        return Value::fromDWord(quint32(n));
    }
    case qint64(ValueType::QWord):
        if (storage != SQLITE_INTEGER)
            return std::nullopt;
        // A stored -1 comes back as 0xFFFFFFFFFFFFFFFF, the same bits bindValue wrote for that
        // qword.
        return Value::fromQWord(static_cast<quint64>(statement.columnInt(dataColumn)));
    case qint64(ValueType::Binary):
        if (storage != SQLITE_BLOB)
            return std::nullopt;
        return Value::fromBinary(statement.columnBlob(dataColumn));
    default:
        return std::nullopt;
    }
}

} // namespace tarn::registry
