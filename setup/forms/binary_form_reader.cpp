// The binary component stream: "TPF0", then one object. An object is an optional
// flags byte (0xF0 | flags, with a child position after it when flag 2 is set), its
// class name and object name as short strings, its properties (name, typed value)
// up to a zero byte and its child objects up to a zero byte.
#include "setup/forms/form_reader.h"

#include "setup/forms/design_text.h"
#include "setup/forms/form_stream_types.h"

#include <QtEndian>

#include <cstring>
#include <stdexcept>

namespace tarn::setup::forms {

namespace {

// Carries the message with the byte offset appended, as "the file ends too early (at byte 12)";
// ReadBinaryForm catches it and turns it into result.error.
struct Damaged : std::runtime_error {
    Damaged(const QString& what, qsizetype at)
        : std::runtime_error((what + QStringLiteral(" (at byte ") + QString::number(at) + u')').toStdString())
    {
    }
};

// Reads forward from m_pos over a borrowed buffer, so the buffer must outlive the reader; every
// read goes through need(), so running off the end throws Damaged.
class BinaryReader {
public:
    explicit BinaryReader(const QByteArray& data, qsizetype start) : m_data(data), m_pos(start) {}

    FormObject readRoot()
    {
        // mid gives fewer than four bytes near the end, so a short buffer fails this comparison
        // rather than being read past.
        if (m_data.mid(m_pos, 4) != QByteArrayLiteral("TPF0"))
            throw Damaged(QStringLiteral("the form stream does not start with its signature"), m_pos);
        m_pos += 4;
        FormObject root = readObject(0);
        return root;
    }

private:
    const QByteArray& m_data;
    qsizetype m_pos;

    void need(qsizetype n)
    {
        // Written as remaining minus position so a huge n cannot overflow an addition; a negative
        // n is refused as well.
        if (n < 0 || m_data.size() - m_pos < n)
            throw Damaged(QStringLiteral("the file ends too early"), m_pos);
    }
    quint8 byte()
    {
        need(1);
        return static_cast<quint8>(m_data.at(m_pos++));
    }
    quint8 peek()
    {
        need(1);
        return static_cast<quint8>(m_data.at(m_pos));
    }
    QByteArray bytes(qsizetype n)
    {
        need(n);
        const QByteArray out = m_data.mid(m_pos, n);
        m_pos += n;
        return out;
    }
    template <typename T> T little()
    {
        const QByteArray raw = bytes(sizeof(T));
        return qFromLittleEndian<T>(raw.constData());
    }
    // The length must fit in the bytes left after its own four: with 10 left, 11 throws, reported
    // at the offset where the length began.
    qint32 length()
    {
        const qsizetype at = m_pos;
        const qint32 n = little<qint32>();
        if (n < 0 || n > m_data.size() - m_pos)
            throw Damaged(QStringLiteral("a length runs past the end of the file"), at);
        return n;
    }
    QString shortString()
    {
        // One length byte, 0 to 255, then that many bytes.
        const quint8 n = byte();
        return DecodeDesignText(bytes(n));
    }

    FormObject readObject(int depth)
    {
        // Bounds recursion, so a deeply nested stream stops with an error instead of growing the
        // stack without limit.
        if (depth >= kMaxFormNesting)
            throw Damaged(QStringLiteral("objects nest too deeply"), m_pos);
        FormObject object;
        const quint8 first = peek();
        // A first byte whose high nibble is all set is a flags byte; its low nibble holds the
        // flags.
        if ((first & 0xF0) == 0xF0) {
            ++m_pos;
            const int flags = first & 0x0F;
            if (flags & kFlagInherited)
                object.kind = FormObject::Kind::Inherited;
            // Checked after the inherited flag, so a byte with both flags set gives Inline.
            if (flags & kFlagInline)
                object.kind = FormObject::Kind::Inline;
            if (flags & kFlagChildPosition) {
                // The position is read as a typed value and must come out as an integer.
                const FormValue position = readValue(depth);
                if (position.kind != FormValue::Kind::Integer)
                    throw Damaged(QStringLiteral("a child position is not a number"), m_pos);
                object.childPosition = position.integer;
            }
        }
        object.className = shortString();
        if (object.className.isEmpty())
            throw Damaged(QStringLiteral("an object has no class name"), m_pos);
        object.name = shortString();
        // Properties end at a zero byte, skipped after the loop; children then end at another zero
        // byte. peek() throws at the end of data, so a missing terminator reads as a file that
        // ends too early.
        while (peek() != 0) {
            QString name = shortString();
            object.properties.append({name, readValue(depth)});
        }
        ++m_pos;
        while (peek() != 0)
            object.children.append(readObject(depth + 1));
        ++m_pos;
        return object;
    }

    // The same property loop as readObject's, used for collection items.
    QList<FormProperty> readPropertiesToEnd(int depth)
    {
        QList<FormProperty> properties;
        while (peek() != 0) {
            QString name = shortString();
            properties.append({name, readValue(depth)});
        }
        ++m_pos;
        return properties;
    }

    FormValue readValue(int depth)
    {
        // Values share the nesting limit, since lists and collections recurse through readValue
        // one level deeper.
        if (depth >= kMaxFormNesting)
            throw Damaged(QStringLiteral("values nest too deeply"), m_pos);
        // Offset of the type byte, for messages.
        const qsizetype at = m_pos;
        const quint8 type = byte();
        FormValue v;
        switch (type) {
        case kValueInt8:
            // Cast to signed first, so the byte 0xFF reads as -1.
            return FormValue::ofInteger(static_cast<qint8>(byte()));
        case kValueInt16:
            return FormValue::ofInteger(little<qint16>());
        case kValueInt32:
            return FormValue::ofInteger(little<qint32>());
        case kValueInt64:
            return FormValue::ofInteger(little<qint64>());
        case kValueExtended:
            return FormValue::ofFloat(ExtendedToDouble(bytes(10)));
        case kValueSingle: {
            // memcpy reinterprets the raw little-endian bits as the float without an aliasing
            // cast.
            const quint32 raw = little<quint32>();
            float f;
            std::memcpy(&f, &raw, sizeof f);
            return FormValue::ofFloat(f);
        }
        case kValueDouble:
        case kValueDate: {
            const quint64 raw = little<quint64>();
            double d;
            std::memcpy(&d, &raw, sizeof d);
            return FormValue::ofFloat(d);
        }
        case kValueCurrency:
            // A 64-bit integer scaled by 10000: raw 12345 gives 1.2345.
            return FormValue::ofFloat(static_cast<double>(little<qint64>()) / 10000.0);
        case kValueString:
            return FormValue::ofString(shortString());
        case kValueLString:
            return FormValue::ofString(DecodeDesignText(bytes(length())));
        case kValueUtf8String:
            return FormValue::ofString(QString::fromUtf8(bytes(length())));
        case kValueWString: {
            // The length counts 16-bit units, so it is checked against half the bytes left: with 7
            // left, any n above 3 is refused, reported just after the type byte.
            const qint32 n = little<qint32>();
            if (n < 0 || n > (m_data.size() - m_pos) / 2)
                throw Damaged(QStringLiteral("a length runs past the end of the file"), at + 1);
            const QByteArray raw = bytes(qsizetype(n) * 2);
            QString s(n, Qt::Uninitialized);
            for (qint32 i = 0; i < n; ++i)
                s[i] = QChar(qFromLittleEndian<quint16>(raw.constData() + 2 * i));
            return FormValue::ofString(s);
        }
        case kValueIdent:
            return FormValue::ofIdentifier(shortString());
        case kValueFalse:
            return FormValue::ofBoolean(false);
        case kValueTrue:
            return FormValue::ofBoolean(true);
        case kValueNil:
            v.kind = FormValue::Kind::Nil;
            return v;
        case kValueNull:
            v.kind = FormValue::Kind::Null;
            return v;
        case kValueBinary:
            v.kind = FormValue::Kind::Binary;
            v.binary = bytes(length());
            return v;
        case kValueSet:
            v.kind = FormValue::Kind::Set;
            // The set ends at an empty name, that is a zero length byte.
            for (;;) {
                const QString item = shortString();
                if (item.isEmpty())
                    break;
                v.set << item;
            }
            return v;
        case kValueList:
            v.kind = FormValue::Kind::List;
            // The list ends at the Null type byte, which is then skipped.
            while (peek() != kValueNull)
                v.list.append(readValue(depth + 1));
            ++m_pos;
            return v;
        case kValueCollection:
            v.kind = FormValue::Kind::Collection;
            while (peek() != kValueNull) {
                FormCollectionItem item;
                const quint8 next = peek();
                // An item may start with an 8-, 16- or 32-bit index value, then must come the List
                // type byte and properties up to a zero byte; the collection ends at a Null type
                // byte.
                if (next == kValueInt8 || next == kValueInt16 || next == kValueInt32)
                    item.index = readValue(depth + 1).integer;
                if (byte() != kValueList)
                    throw Damaged(QStringLiteral("a collection item does not start as a list"), m_pos - 1);
                item.properties = readPropertiesToEnd(depth + 1);
                v.items.append(item);
            }
            ++m_pos;
            return v;
        default:
            // Reported at the type byte's own offset.
            throw Damaged(QStringLiteral("unknown value type ") + QString::number(type), at);
        }
    }
};

// Where the stream starts behind an optional resource header; -1 when the file does
// not look like a binary form at all.
qsizetype streamStart(const QByteArray& data)
{
    if (data.startsWith("TPF0"))
        return 0;
    // The 16-bit resource header: 0xFF, type 10 (RCDATA), the name up to a zero
    // byte, 16-bit flags, 32-bit size.
    if (data.size() >= 3 && quint8(data.at(0)) == 0xFF && data.at(1) == 0x0A && data.at(2) == 0x00) {
        // A two-byte name at bytes 3 and 4 ends with the zero at 5, so the stream starts at 5 + 1
        // + 2 + 4 = 12.
        const qsizetype nameEnd = data.indexOf('\0', 3);
        if (nameEnd < 0)
            return -1;
        // The result may lie past the data; ReadBinaryForm refuses such a start.
        return nameEnd + 1 + 2 + 4;
    }
    // A 32-bit resource file: an empty first entry of 32 bytes, then the entry with
    // its data size and header size.
    static const char kEmptyEntry[8] = {0, 0, 0, 0, 0x20, 0, 0, 0};
    if (data.size() >= 40 && std::memcmp(data.constData(), kEmptyEntry, 8) == 0) {
        // The second entry's header size sits at offset 36; the stream follows the 32-byte first
        // entry and that header, so a size of 64 gives 96.
        const quint32 headerSize = qFromLittleEndian<quint32>(data.constData() + 36);
        return 32 + qsizetype(headerSize);
    }
    return -1;
}

} // namespace

FormReadResult ReadBinaryForm(const QByteArray& contents)
{
    FormReadResult result;
    const qsizetype start = streamStart(contents);
    // A start exactly at the end passes here and then fails on the signature inside readRoot.
    if (start < 0 || start > contents.size()) {
        result.error = QStringLiteral("the file is neither a binary nor a text form");
        return result;
    }
    try {
        BinaryReader reader(contents, start);
        result.root = reader.readRoot();
    } catch (const Damaged& e) {
        result.error = QString::fromStdString(e.what());
    }
    return result;
}

bool LooksLikeTextForm(const QByteArray& contents)
{
    // Only the first 64 bytes are looked at; a UTF-8 byte order mark is dropped before the
    // case-insensitive keyword test.
    QByteArray head = contents.left(64).trimmed();
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.mid(3);
    const QByteArray lower = head.toLower();
    return lower.startsWith("object ") || lower.startsWith("inherited ") || lower.startsWith("inline ");
}

FormReadResult ReadDesignFile(const QByteArray& contents)
{
    // Anything that does not look like text goes to the binary reader, which reports a file that
    // is neither.
    return LooksLikeTextForm(contents) ? ReadTextForm(contents) : ReadBinaryForm(contents);
}

} // namespace tarn::setup::forms
