// Registry access by root-key name for the configurator's and the loader's settings.
// The machine's store is the one the thread keeps open (registry::MachineRegistry):
// every call still sees the last write of any program sharing it.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace tarn::link {

class clsRegistry {
public:
    clsRegistry() = default;
    // A store other than the machine's own, for tests and tools.
    explicit clsRegistry(const QString& databasePath);

    // Stores vStoreValue under sItemName: a text as a string value, a number as a
    // 32-bit value when bSaveDWORDValue is set, else as its four bytes. Creates the
    // key and its parents. One leading "\" of sKeyPath is dropped. True on FAILURE.
    bool SaveValue(const QString& sKeyPath, const QString& sItemName, const QVariant& vStoreValue,
                   const QString& sKeyName, bool bSaveDWORDValue) const;

    // The stored value: a QString for a text, a QByteArray for binary data, an int
    // for a 32-bit value and for any other value whose data fits four bytes;
    // vDefault when the key, the value or the root is missing or unreadable.
    QVariant LoadValue(const QString& sKeyPath, const QString& sItemName, const QVariant& vDefault,
                       const QString& sKeyName) const;

    // The class's key operations below have no caller in these programs yet: they stay
    // because the class is the one registry interface both programs are given.

    // SaveValue, then makes sure the key exists. True on FAILURE.
    bool CreateKey(const QString& sKeyPath, const QString& sItemName, const QVariant& vStoreValue,
                   const QString& sKeyName, bool bCreateDWORD) const;

    // 0 when sKeyPath does not exist. With sSubKey: 1 when that subkey was not
    // deleted, 2 when it was. Without: the number of keys deleted (the direct
    // subkeys that had none of their own, then sKeyPath itself when it was empty).
    int DeleteKey(const QString& sKeyPath, const QString& sSubKey, const QString& sKeyName) const;

    // Names of the direct subkeys (values) in stored order; the count. An empty
    // list and 0 when the key does not exist.
    int EnumKey(QStringList& sArraySubKeys, const QString& sKeyPath, const QString& sKeyName) const;
    int EnumValue(QStringList& sArrayValues, const QString& sKeyPath, const QString& sKeyName) const;

private:
    QString databasePath_;   // empty: the machine's store
};

} // namespace tarn::link
