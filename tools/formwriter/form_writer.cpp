/*
 * Serialises a FormObject tree into the binary component stream and wraps it in a resource header.
 * StreamWriter appends everything to one byte array. object writes an optional flag prefix, the
 * class name, the object name, its properties, its children, then a zero byte. value writes a
 * one-byte type tag and then its payload, picking the narrowest integer or string form that fits.
 * WriteFormStream puts the "TPF0" signature before the root, WriteBinaryDesignFile puts the header
 * before that stream, and ConvertTextForm parses the text first and returns empty with the
 * reader's error when no root comes back.
 */
#include "tools/formwriter/form_writer.h"

#include "setup/forms/design_text.h"
#include "setup/forms/form_reader.h"
#include "setup/forms/form_stream_types.h"

#include <QtEndian>

#include <cstring>
#include <limits>

namespace tarn::formwriter {

using namespace tarn::setup::forms;

namespace {

class StreamWriter {
public:
    QByteArray out;

    void byte(int b) { out.append(static_cast<char>(b)); }
    template <typename T> void little(T v)
    {
        char raw[sizeof(T)];
        qToLittleEndian<T>(v, raw);
        out.append(raw, sizeof(T));
    }
    // Length-prefixed text with no type tag, used for names, identifiers and set members. Text the
    // design encoding cannot hold falls back to UTF-8, and the bytes are cut to 255 so the count
    // fits its single byte.
    void shortString(const QString& s)
    {
        QByteArray bytes;
        if (!EncodeDesignText(s, &bytes))
            bytes = s.toUtf8();
        bytes.truncate(255);
        byte(static_cast<int>(bytes.size()));
        out.append(bytes);
    }
    // Picks the smallest signed tag that holds the value. For example, 100 gives the int8 tag and
    // 1 byte, 1000 gives int16 and 2 bytes, 70000 gives int32 and 4 bytes, and 5000000000 gives
    // int64 and 8 bytes, all little-endian.
    void integer(qint64 v)
    {
        if (v >= -128 && v <= 127) {
            byte(kValueInt8);
            little<qint8>(static_cast<qint8>(v));
        } else if (v >= -32768 && v <= 32767) {
            byte(kValueInt16);
            little<qint16>(static_cast<qint16>(v));
        } else if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max()) {
            byte(kValueInt32);
            little<qint32>(static_cast<qint32>(v));
        } else {
            byte(kValueInt64);
            little<qint64>(v);
        }
    }
    // Encodable text of up to 255 bytes gets the short-string tag and a one-byte length; longer
    // text gets the long-string tag and a 32-bit length. Text the encoding cannot hold goes out as
    // the wide-string tag, a 32-bit count of UTF-16 units and two bytes per unit, so a character
    // outside the basic plane counts as two.
    void string(const QString& s)
    {
        QByteArray bytes;
        if (EncodeDesignText(s, &bytes)) {
            if (bytes.size() <= 255) {
                byte(kValueString);
                byte(static_cast<int>(bytes.size()));
            } else {
                byte(kValueLString);
                little<qint32>(static_cast<qint32>(bytes.size()));
            }
            out.append(bytes);
            return;
        }
        byte(kValueWString);
        little<qint32>(static_cast<qint32>(s.size()));
        for (QChar c : s)
            little<quint16>(c.unicode());
    }
    // Name and value pairs, ended by a zero byte written where the next name's length byte would
    // be.
    void properties(const QList<FormProperty>& list)
    {
        for (const FormProperty& p : list) {
            shortString(p.first);
            value(p.second);
        }
        byte(0);
    }
    void value(const FormValue& v)
    {
        switch (v.kind) {
        case FormValue::Kind::Integer:
            integer(v.integer);
            break;
        case FormValue::Kind::Float:
            byte(kValueExtended);
            out.append(DoubleToExtended(v.number));
            break;
        case FormValue::Kind::String:
            string(v.text);
            break;
        case FormValue::Kind::Identifier:
            byte(kValueIdent);
            shortString(v.text);
            break;
        case FormValue::Kind::Boolean:
            byte(v.boolean ? kValueTrue : kValueFalse);
            break;
        case FormValue::Kind::Nil:
            byte(kValueNil);
            break;
        case FormValue::Kind::Null:
            byte(kValueNull);
            break;
        case FormValue::Kind::Binary:
            byte(kValueBinary);
            little<qint32>(static_cast<qint32>(v.binary.size()));
            out.append(v.binary);
            break;
        case FormValue::Kind::Set:
            byte(kValueSet);
            for (const QString& s : v.set)
                shortString(s);
            byte(0);
            break;
        case FormValue::Kind::List:
            // A list ends with the null tag, while a set ends with a plain zero byte after its
            // names.
            byte(kValueList);
            for (const FormValue& item : v.list)
                value(item);
            byte(kValueNull);
            break;
        case FormValue::Kind::Collection:
            byte(kValueCollection);
            // Each item is its optional index as an integer value, then the list tag and its
            // properties ending in zero; the null tag after the last item closes the collection.
            for (const FormCollectionItem& item : v.items) {
                if (item.index)
                    integer(*item.index);
                byte(kValueList);
                properties(item.properties);
            }
            byte(kValueNull);
            break;
        }
    }
    void object(const FormObject& o)
    {
        // The flag bits share one prefix byte with 0xF0 and are written only when at least one is
        // set, with the child position right after. An object with no flags therefore starts
        // directly with its class name.
        int flags = 0;
        if (o.kind == FormObject::Kind::Inherited)
            flags |= kFlagInherited;
        if (o.kind == FormObject::Kind::Inline)
            flags |= kFlagInline;
        if (o.childPosition)
            flags |= kFlagChildPosition;
        if (flags != 0) {
            byte(0xF0 | flags);
            if (o.childPosition)
                integer(*o.childPosition);
        }
        shortString(o.className);
        shortString(o.name);
        properties(o.properties);
        // Children recurse in order and each ends in its own zero byte; the final zero closes this
        // object's child list.
        for (const FormObject& child : o.children)
            object(child);
        byte(0);
    }
};

} // namespace

QByteArray WriteFormStream(const FormObject& root)
{
    StreamWriter w;
    w.out = QByteArrayLiteral("TPF0");
    w.object(root);
    return w.out;
}

QByteArray WriteBinaryDesignFile(const FormObject& root)
{
    const QByteArray stream = WriteFormStream(root);
    StreamWriter header;
    // Header layout: 0xFF, the 16-bit resource type, the root's class name in upper case with a
    // terminating zero, the 16-bit value 0x1030, then the 32-bit stream length.
    header.byte(0xFF);
    header.little<quint16>(10); // RCDATA
    QByteArray name;
    // A name the design encoding cannot hold falls back to Latin-1.
    if (!EncodeDesignText(root.className.toUpper(), &name))
        name = root.className.toUpper().toLatin1();
    header.out.append(name);
    header.byte(0);
    header.little<quint16>(0x1030);
    // The length counts only the stream that follows, not the header.
    header.little<qint32>(static_cast<qint32>(stream.size()));
    return header.out + stream;
}

QByteArray ConvertTextForm(const QByteArray& text, QString* error)
{
    const FormReadResult read = ReadTextForm(text);
    // A missing root means the read failed. error may be null, in which case the caller gets only
    // the empty result.
    if (!read.root) {
        if (error)
            *error = read.error;
        return {};
    }
    return WriteBinaryDesignFile(*read.root);
}

} // namespace tarn::formwriter
