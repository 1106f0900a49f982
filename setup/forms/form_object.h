// A design file read into memory: one tree of objects, each with its class, its name,
// its properties in the order the file gives them and its child objects. The reader
// (form_reader.h) builds it from the binary or the text form; the form writer turns it
// back into the binary form.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarn::setup::forms {

struct FormValue;

// One item of a collection property: its optional index and its own properties.
struct FormCollectionItem {
    std::optional<qint64> index;
    QList<std::pair<QString, FormValue>> properties;
};

struct FormValue {
    enum class Kind {
        Integer,    // 8, 16, 32 or 64 bits in the stream
        Float,      // extended, double, single, currency, date
        String,     // short, long, wide or UTF-8 string
        Identifier, // enumeration names, colours, event handler names
        Boolean,
        Nil,
        Null,
        Binary,     // picture data, images, ...
        Set,        // [a, b]
        List,       // ( ... ): string lists and the like
        Collection, // < item ... end >
    };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double number = 0;
    QString text;                       // string or identifier
    bool boolean = false;
    QByteArray binary;
    QStringList set;
    QList<FormValue> list;
    QList<FormCollectionItem> items;

    static FormValue ofInteger(qint64 v);
    static FormValue ofFloat(double v);
    static FormValue ofString(const QString& v);
    static FormValue ofIdentifier(const QString& v);
    static FormValue ofBoolean(bool v);

    // The value as the dialogs read it by name: integers in decimal, booleans as
    // "True"/"False", identifiers and strings as written, a list as its items' texts
    // joined by line breaks, a set as "[a,b]".
    QString toText() const;
};

using FormProperty = std::pair<QString, FormValue>;

struct FormObject {
    enum class Kind { Object, Inherited, Inline };
    Kind kind = Kind::Object;
    QString className;
    QString name;
    std::optional<qint64> childPosition;
    QList<FormProperty> properties;
    QList<FormObject> children;

    // The first property of that name (ignoring case), or null.
    const FormValue* property(const QString& name) const;
};

} // namespace tarn::setup::forms
