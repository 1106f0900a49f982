// A Windows-style registry kept in one SQLite database that all the suite's programs
// share: six root keys, keys below them, typed values in the keys. Key and value names
// compare without regard to case and keep the case they were created with; keys and
// values list in creation order. Every write is one transaction, and a process that
// finds the database busy waits for it instead of failing.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace tarn::registry {

enum class Root { CurrentUser, LocalMachine, ClassesRoot, Users, CurrentConfig, DynData };

// "HKEY_CURRENT_USER" and the other five full names, in any case; nothing else.
std::optional<Root> rootFromName(const QString& name);
QString rootName(Root root);

enum class ValueType : quint32 {
    String = 1,
    ExpandString = 2,
    Binary = 3,
    DWord = 4,
    MultiString = 7,
    QWord = 11,
};

// One typed value. Only the member that belongs to the type is meaningful: text for
// String and ExpandString, strings for MultiString, dword, qword, bytes for Binary.
struct Value {
    ValueType type = ValueType::String;
    QString text;
    QStringList strings;
    quint32 dword = 0;
    quint64 qword = 0;
    QByteArray bytes;

    static Value fromString(const QString& text);
    static Value fromExpandString(const QString& text);
    static Value fromMultiString(const QStringList& strings);
    static Value fromDWord(quint32 number);
    static Value fromQWord(quint64 number);
    static Value fromBinary(const QByteArray& bytes);

    // The data as the byte-oriented registry calls hand it out: texts in UTF-8 with one
    // terminating NUL, a multi-string as each text with its NUL and one more NUL at the
    // end, numbers little-endian in 4 or 8 bytes, binary data as it is.
    QByteArray rawBytes() const;

    bool operator==(const Value&) const = default;
};

// A key path is relative to its root, its names separated by single backslashes; one
// leading backslash is dropped, and an empty path is the root itself. A path with an
// empty name in it ("a\\b", "a\") is refused.
//
// A Registry object holds one connection; use one object per thread.
class Registry {
public:
    // <machine root>/registry.db. An account that may not change the machine (another
    // account's install for all users) reads the machine's keys there and keeps
    // HKEY_CURRENT_USER in the registry of its own root (paths::AccountRoot()); a write
    // to any other root is refused, naming who may change it.
    Registry();
    explicit Registry(const QString& databasePath);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // False when the database could not be opened or is not one this program can use;
    // every operation then fails and lastError() says why.
    bool isOpen() const;

    // True while the database files this object opened still stand at their names: one
    // kept for long must not go on writing into a file that was removed or replaced.
    bool stillAtItsPath() const;

    bool createKey(Root root, const QString& path); // creates missing parents; true when it exists
    bool keyExists(Root root, const QString& path) const;
    bool deleteKey(Root root, const QString& path);  // a key without subkeys, with its values
    bool deleteTree(Root root, const QString& path); // the key and all below; never a root
    QStringList subKeys(Root root, const QString& path) const;
    QStringList valueNames(Root root, const QString& path) const;
    std::optional<Value> value(Root root, const QString& path, const QString& name) const; // "" = default value
    bool setValue(Root root, const QString& path, const QString& name, const Value& value); // creates the key
    bool deleteValue(Root root, const QString& path, const QString& name);

    // The writes made from beginWrites() until commitWrites() land in one transaction:
    // all of them or none, and one sync of the database for them all where each write
    // alone would sync it once. Other programs' writes wait meanwhile, so the span stays
    // short. A failed write inside undoes only itself; writes not committed when the
    // object goes are dropped.
    bool beginWrites();
    bool commitWrites();

    // Why the last operation failed; empty after one that succeeded.
    QString lastError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tarn::registry
