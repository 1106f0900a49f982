#pragma once
// The container's store of a control's persistent properties: named values in the order they
// were first written. Readers take a default for a key that is missing or holds a value of the
// wrong kind, so a damaged store never leaves a control half-read.
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QtGlobal>
#include <utility>

namespace tarn::hyperlink {

class PropertyBag {
public:
    bool contains(const QString& key) const { return find(key) >= 0; }
    QVariant value(const QString& key) const;
    QStringList keys() const;
    bool isEmpty() const { return entries_.isEmpty(); }

    // Stores the value as it is (a container loading a saved store uses this).
    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Writes the value unless it equals its default; a default value removes an older entry.
    template <typename T>
    void write(const QString& key, const T& value, const T& defaultValue)
    {
        if (value == defaultValue)
            remove(key);
        else
            set(key, QVariant::fromValue(value));
    }

    bool readBool(const QString& key, bool defaultValue) const;
    qint32 readInt32(const QString& key, qint32 defaultValue) const;
    // Accepts the number as signed or unsigned 32 bits: a container may hand colours back either way.
    quint32 readUInt32(const QString& key, quint32 defaultValue) const;
    QString readString(const QString& key, const QString& defaultValue) const;
    QFont readFont(const QString& key, const QFont& defaultValue) const;
    QImage readPicture(const QString& key, const QImage& defaultValue) const;

private:
    qsizetype find(const QString& key) const;
    QVariant typed(const QString& key, QMetaType::Type type) const;

    QVector<std::pair<QString, QVariant>> entries_;
};

} // namespace tarn::hyperlink
