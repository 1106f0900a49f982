/*
 * Gives each value kind a factory that sets the kind and its one field, renders any value as the
 * text the dialogs read, and finds an object's property by name.
 */
#include "setup/forms/form_object.h"

namespace tarn::setup::forms {

FormValue FormValue::ofInteger(qint64 v)
{
    FormValue f;
    f.kind = Kind::Integer;
    f.integer = v;
    return f;
}

FormValue FormValue::ofFloat(double v)
{
    FormValue f;
    f.kind = Kind::Float;
    f.number = v;
    return f;
}

FormValue FormValue::ofString(const QString& v)
{
    FormValue f;
    f.kind = Kind::String;
    f.text = v;
    return f;
}

FormValue FormValue::ofIdentifier(const QString& v)
{
    FormValue f;
    f.kind = Kind::Identifier;
    f.text = v;
    return f;
}

FormValue FormValue::ofBoolean(bool v)
{
    FormValue f;
    f.kind = Kind::Boolean;
    f.boolean = v;
    return f;
}

QString FormValue::toText() const
{
    switch (kind) {
    case Kind::Integer:
        return QString::number(integer);
    case Kind::Float:
        // Up to 15 significant digits in the shorter of fixed or exponent form: 0.5 gives "0.5"
        // and 1e20 gives "1e+20".
        return QString::number(number, 'g', 15);
    case Kind::String:
    case Kind::Identifier:
        return text;
    case Kind::Boolean:
        return boolean ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Set:
        return u'[' + set.join(u',') + u']';
    case Kind::List: {
        QStringList lines;
        for (const FormValue& v : list)
            lines << v.toText();
        // Items are rendered recursively and joined by CR LF, so ( 'a' 'b' ) becomes "a", CR LF,
        // "b".
        return lines.join(QStringLiteral("\r\n"));
    }
    case Kind::Nil:
    case Kind::Null:
    case Kind::Binary:
    case Kind::Collection:
        break;
    }
    // Nil, null, binary and collection values have no text form and give an empty string.
    return {};
}

const FormValue* FormObject::property(const QString& name) const
{
    // The scan is linear, so when a name appears twice the earlier entry is returned.
    for (const FormProperty& p : properties)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return &p.second;
    return nullptr;
}

} // namespace tarn::setup::forms
