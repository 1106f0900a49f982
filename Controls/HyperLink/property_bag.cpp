/*
 * Holds saved properties as key and value pairs in insertion order, matched without regard to
 * case, and reads them back with type checks. A missing key gives the default silently; a value of
 * the wrong type or out of range gives the default with a warning.
 */
#include "Controls/HyperLink/property_bag.h"

#include <QDebug>

#include <limits>
#include <optional>

namespace tarn::hyperlink {
namespace {

// Bool, double and string values are not integral, so a "5" or 5.0 stored for a number is refused.
bool isIntegral(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// The value as a signed 64-bit number when it is an integral number that fits in one.
std::optional<qint64> integralValue(const QVariant& v)
{
    if (!isIntegral(v))
        return std::nullopt;
    // Unsigned values above the signed 64-bit maximum are refused rather than wrapped.
    if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong) {
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    return v.toLongLong();
}

void warnWrongKind(const QString& key, const QVariant& v)
{
    qWarning().noquote() << "hyperlink property" << key << "holds an unusable value of type"
                         << v.typeName() << "- the default is used";
}

} // namespace

qsizetype PropertyBag::find(const QString& key) const
{
    // The first key that matches, ignoring case, wins; set never adds a second one.
    for (qsizetype i = 0; i < entries_.size(); ++i)
        if (entries_[i].first.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant PropertyBag::value(const QString& key) const
{
    const qsizetype i = find(key);
    return i < 0 ? QVariant() : entries_[i].second;
}

QStringList PropertyBag::keys() const
{
    QStringList out;
    for (const auto& e : entries_)
        out << e.first;
    return out;
}

void PropertyBag::set(const QString& key, const QVariant& value)
{
    const qsizetype i = find(key);
    // A new key goes to the end, keeping the order of writes; an existing entry keeps its stored
    // spelling and takes only the new value.
    if (i < 0)
        entries_.append({key, value});
    else
        entries_[i].second = value;
}

void PropertyBag::remove(const QString& key)
{
    const qsizetype i = find(key);
    if (i >= 0)
        entries_.removeAt(i);
}

QVariant PropertyBag::typed(const QString& key, QMetaType::Type type) const
{
    const qsizetype i = find(key);
    if (i < 0)
        return {};
    const QVariant& v = entries_[i].second;
    // The type must match exactly: a string holding "true" for a bool key is refused.
    if (v.typeId() != type) {
        warnWrongKind(key, v);
        return {};
    }
    return v;
}

bool PropertyBag::readBool(const QString& key, bool defaultValue) const
{
    const QVariant v = typed(key, QMetaType::Bool);
    return v.isValid() ? v.toBool() : defaultValue;
}

qint32 PropertyBag::readInt32(const QString& key, qint32 defaultValue) const
{
    const qsizetype i = find(key);
    if (i < 0)
        return defaultValue;
    const auto n = integralValue(entries_[i].second);
    if (!n || *n < std::numeric_limits<qint32>::min() || *n > std::numeric_limits<qint32>::max()) {
        warnWrongKind(key, entries_[i].second);
        return defaultValue;
    }
    return qint32(*n);
}

quint32 PropertyBag::readUInt32(const QString& key, quint32 defaultValue) const
{
    const qsizetype i = find(key);
    if (i < 0)
        return defaultValue;
    const auto n = integralValue(entries_[i].second);
    // The lower bound is the signed minimum, so a colour saved as a signed number wraps into its
    // unsigned form: -2147483633 reads as 0x8000000F.
    if (!n || *n < std::numeric_limits<qint32>::min() || *n > std::numeric_limits<quint32>::max()) {
        warnWrongKind(key, entries_[i].second);
        return defaultValue;
    }
    return quint32(*n);
}

QString PropertyBag::readString(const QString& key, const QString& defaultValue) const
{
    const QVariant v = typed(key, QMetaType::QString);
    return v.isValid() ? v.toString() : defaultValue;
}

QFont PropertyBag::readFont(const QString& key, const QFont& defaultValue) const
{
    const QVariant v = typed(key, QMetaType::QFont);
    return v.isValid() ? v.value<QFont>() : defaultValue;
}

QImage PropertyBag::readPicture(const QString& key, const QImage& defaultValue) const
{
    const QVariant v = typed(key, QMetaType::QImage);
    return v.isValid() ? v.value<QImage>() : defaultValue;
}

} // namespace tarn::hyperlink
