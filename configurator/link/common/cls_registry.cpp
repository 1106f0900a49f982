/*
 * Maps a root-key name to a registry root, then reads, writes, deletes or lists in a store opened
 * for that one call: the machine's shared store when no path was given, else the database at
 * databasePath_. Each public method resolves the root first and returns its failure or empty
 * result for an unknown name before any store is opened. SaveValue picks the stored kind from the
 * QVariant's type, and LoadValue maps stored kinds back to QVariant types. CreateKey builds on
 * SaveValue, and EnumKey and EnumValue share ListNames through a member-function pointer.
 */
#include "configurator/link/common/cls_registry.h"

#include "platform/registry/machine_registry.h"
#include "platform/registry/registry.h"

#include <QtEndian>

#include <memory>
#include <optional>

namespace tarn::link {
namespace {

using tarn::registry::Registry;
using tarn::registry::Root;
using tarn::registry::Value;
using tarn::registry::ValueType;

// Only the six names the suite knows; anything else reaches no key at all.
std::optional<Root> GetRootKey(const QString& sKeyName)
{
    // Upper-cased first, so "hkey_users" also reaches Root::Users.
    const QString name = sKeyName.toUpper();
    if (name == QLatin1String("HKEY_CURRENT_USER"))
        return Root::CurrentUser;
    if (name == QLatin1String("HKEY_LOCAL_MACHINE"))
        return Root::LocalMachine;
    if (name == QLatin1String("HKEY_CLASSES_ROOT"))
        return Root::ClassesRoot;
    if (name == QLatin1String("HKEY_USERS"))
        return Root::Users;
    if (name == QLatin1String("HKEY_CURRENT_CONFIG"))
        return Root::CurrentConfig;
    if (name == QLatin1String("HKEY_DYN_DATA"))
        return Root::DynData;
    return std::nullopt;
}

bool isText(const QVariant& value)
{
    // Only a QString counts as text here; any other variant goes down SaveValue's number path.
    return value.typeId() == QMetaType::QString;
}

QByteArray int32Bytes(qint32 number)
{
    // Little-endian whatever the host's byte order: 1 gives the bytes 01 00 00 00.
    QByteArray bytes(4, '\0');
    qToLittleEndian(number, bytes.data());
    return bytes;
}

} // namespace

clsRegistry::clsRegistry(const QString& databasePath)
    : databasePath_(databasePath)
{
}

namespace {

// The store one call works on: the machine's, which the thread keeps open, or the one
// at the given path, opened for the call.
class Store {
public:
    explicit Store(const QString& databasePath)
        : opened_(databasePath.isEmpty() ? nullptr : std::make_unique<Registry>(databasePath)),
          store_(opened_ ? *opened_ : tarn::registry::MachineRegistry())
    {
    }
    Registry& operator*() const { return store_; }
    Registry* operator->() const { return &store_; }

private:
    // opened_ is declared before store_, so it is initialised first and store_ can bind to it;
    // with an empty path opened_ stays null and store_ binds to the machine's store.
    std::unique_ptr<Registry> opened_;
    Registry& store_;
};

} // namespace

bool clsRegistry::SaveValue(const QString& sKeyPath, const QString& sItemName, const QVariant& vStoreValue,
                            const QString& sKeyName, bool bSaveDWORDValue) const
{
    const std::optional<Root> root = GetRootKey(sKeyName);
    // An unknown root name reports failure (true) without opening any store.
    if (!root)
        return true;
    QString path = sKeyPath;
    if (path.startsWith(QLatin1Char('\\')))
        path.remove(0, 1);
    if (path.isEmpty())
        return true;

    Value value;
    if (isText(vStoreValue)) {
        value = Value::fromString(vStoreValue.toString());
    } else {
        bool ok = false;
        const qint64 number = vStoreValue.toLongLong(&ok);
        // A variant that does not convert to a number stores nothing and reports failure.
        if (!ok)
            return true;
        // Only the low 32 bits are kept: -1 is stored as the DWORD 4294967295.
        if (bSaveDWORDValue)
            value = Value::fromDWord(quint32(qint32(number)));
        else
            value = Value::fromBinary(int32Bytes(qint32(number)));
    }
    const Store store(databasePath_);
    return !store->setValue(*root, path, sItemName, value);
}

QVariant clsRegistry::LoadValue(const QString& sKeyPath, const QString& sItemName, const QVariant& vDefault,
                                const QString& sKeyName) const
{
    const std::optional<Root> root = GetRootKey(sKeyName);
    if (!root)
        return vDefault;
    const Store store(databasePath_);
    const std::optional<Value> value = store->value(*root, sKeyPath, sItemName);
    if (!value)
        return vDefault;
    switch (value->type) {
    case ValueType::String:
        return value->text;
    case ValueType::Binary:
        if (value->bytes.isEmpty())
            return vDefault;
        return value->bytes;
    case ValueType::DWord:
        // Read back as signed, so a stored 4294967295 comes back as -1.
        return qint32(value->dword);
    default: {
        // Any other kind is read as one 32-bit number, which only short data fits.
        const QByteArray data = value->rawBytes();
        if (data.isEmpty() || data.size() > 4)
            return vDefault;
        QByteArray padded = data;
        // Zero-padded to four bytes and read little-endian: the two bytes 05 01 give 261.
        padded.resize(4, '\0');
        return qFromLittleEndian<qint32>(padded.constData());
    }
    }
}

bool clsRegistry::CreateKey(const QString& sKeyPath, const QString& sItemName, const QVariant& vStoreValue,
                            const QString& sKeyName, bool bCreateDWORD) const
{
    // Past this line the root name is known to resolve, because SaveValue reports failure for an
    // unknown one.
    if (SaveValue(sKeyPath, sItemName, vStoreValue, sKeyName, bCreateDWORD))
        return true;
    const std::optional<Root> root = GetRootKey(sKeyName);
    QString path = sKeyPath;
    if (path.startsWith(QLatin1Char('\\')))
        path.remove(0, 1);
    const Store store(databasePath_);
    return !store->createKey(*root, path);
}

int clsRegistry::DeleteKey(const QString& sKeyPath, const QString& sSubKey, const QString& sKeyName) const
{
    const std::optional<Root> root = GetRootKey(sKeyName);
    if (!root)
        return 0;
    const Store store(databasePath_);
    // An empty path gives 0 before anything is deleted, so this call never clears a root's own
    // subkeys.
    if (sKeyPath.isEmpty() || !store->keyExists(*root, sKeyPath))
        return 0;
    if (!sSubKey.isEmpty())
        return store->deleteKey(*root, sKeyPath + QLatin1Char('\\') + sSubKey) ? 2 : 1;

    // One pass over the subkeys: one that has keys of its own stays, and so does
    // sKeyPath then; asking again for the first subkey would never end.
    int deleted = 0;
    for (const QString& name : store->subKeys(*root, sKeyPath)) {
        if (store->deleteKey(*root, sKeyPath + QLatin1Char('\\') + name))
            ++deleted;
    }
    // The key itself counts only when its own delete succeeds: three deletable subkeys plus the
    // key give 4.
    if (store->deleteKey(*root, sKeyPath))
        ++deleted;
    return deleted;
}

// The names one listing of the store gives for an existing key; the count.
static int ListNames(QStringList& names, const QString& databasePath, const QString& sKeyPath,
                     const QString& sKeyName, QStringList (Registry::*listing)(Root, const QString&) const)
{
    // Cleared first, so every early return leaves the caller an empty list along with its 0.
    names.clear();
    const std::optional<Root> root = GetRootKey(sKeyName);
    if (!root)
        return 0;
    const Store store(databasePath);
    if (!store->keyExists(*root, sKeyPath))
        return 0;
    // Calls subKeys or valueNames, whichever was passed, on the store's Registry.
    names = ((*store).*listing)(*root, sKeyPath);
    return int(names.size());
}

int clsRegistry::EnumKey(QStringList& sArraySubKeys, const QString& sKeyPath, const QString& sKeyName) const
{
    return ListNames(sArraySubKeys, databasePath_, sKeyPath, sKeyName, &Registry::subKeys);
}

int clsRegistry::EnumValue(QStringList& sArrayValues, const QString& sKeyPath, const QString& sKeyName) const
{
    return ListNames(sArrayValues, databasePath_, sKeyPath, sKeyName, &Registry::valueNames);
}

} // namespace tarn::link
