/*
 * Writes and removes the registry entries that make the served classes findable. For each class
 * these are the CLSID key with its server path, threading model, ProgID, type library and version,
 * plus the ProgID's own key; the type library version key is written last. Writes go through a
 * Writer that stops at the first failure, and a failed registration undoes itself through
 * unregisterServer. Removal goes on past failures and reports the last error seen.
 */
#include "Controls/HyperLink/server_registration.h"

#include "Controls/HyperLink/library_identity.h"
#include "Controls/HyperLink/server_classes.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"

#include <QFileInfo>

namespace tarn::hyperlink {
namespace {

using registry::Registry;
using registry::Root;
using registry::Value;

// Every key here lives under the classes root.
constexpr Root kClasses = Root::ClassesRoot;

QString clsidKey(const ServerClass& c)
{
    return QStringLiteral("CLSID\\") + registryForm(c.clsid);
}

QString typeLibraryVersionKey()
{
    return QStringLiteral("TypeLib\\") + registryForm(typeLibraryId()) + u'\\' + QLatin1String(kTypeLibraryVersion);
}

// Collects writes and stops at the first that fails.
class Writer {
public:
    explicit Writer(Registry& registry) : registry_(registry) {}

    void text(const QString& key, const QString& name, const QString& value)
    {
        // Once a write has failed, later calls do nothing, so only the first error is kept.
        if (failed_.isEmpty() && !registry_.setValue(kClasses, key, name, Value::fromString(value)))
            failed_ = registry_.lastError();
    }
    void key(const QString& key)
    {
        if (failed_.isEmpty() && !registry_.createKey(kClasses, key))
            failed_ = registry_.lastError();
    }
    const QString& failure() const { return failed_; }

private:
    Registry& registry_;
    QString failed_;
};

bool removeTree(Registry& registry, const QString& key, QString& failure)
{
    // A key that is already absent counts as removed, so unregistering twice, or after a partial
    // registration, succeeds.
    if (!registry.keyExists(kClasses, key) || registry.deleteTree(kClasses, key))
        return true;
    failure = registry.lastError();
    return false;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

bool registerServer(Registry& registry, const QString& libraryPath, QString* error)
{
    const QFileInfo library(libraryPath);
    // The registry stores Windows paths. An empty result from paths::toWindows is taken to mean
    // the path has no Windows form, and nothing is written.
    const QString windowsPath = paths::toWindows(library.absoluteFilePath());
    const QString windowsFolder = paths::toWindows(library.absolutePath());
    if (windowsPath.isEmpty() || windowsFolder.isEmpty()) {
        setError(error, QStringLiteral("the library's path cannot be written as a Windows path: ") + libraryPath);
        return false;
    }
    const QString typeLibrary = registryForm(typeLibraryId());

    Writer write(registry);
    for (const ServerClass& c : serverClasses()) {
        const QString key = clsidKey(c);
        const QString progId = QString::fromLatin1(c.progId);
        write.text(key, QString(), QString::fromLatin1(c.description));
        write.text(key + QStringLiteral("\\InprocServer32"), QString(), windowsPath);
        write.text(key + QStringLiteral("\\InprocServer32"), QStringLiteral("ThreadingModel"),
                   QStringLiteral("Apartment"));
        write.text(key + QStringLiteral("\\ProgID"), QString(), progId);
        write.text(key + QStringLiteral("\\TypeLib"), QString(), typeLibrary);
        write.text(key + QStringLiteral("\\Version"), QString(), QLatin1String(kTypeLibraryVersion));
        // Only the two controls get a Control key; the property page is not offered as a control.
        if (c.kind != ServerClassKind::PropertyPage)
            write.key(key + QStringLiteral("\\Control"));
        write.text(progId, QString(), QString::fromLatin1(c.description));
        write.text(progId + QStringLiteral("\\CLSID"), QString(), registryForm(c.clsid));
    }
    const QString version = typeLibraryVersionKey();
    write.text(version, QString(), QLatin1String(kTypeLibraryDescription));
    write.text(version + QStringLiteral("\\0\\win32"), QString(), windowsPath);
    write.text(version + QStringLiteral("\\FLAGS"), QString(), QStringLiteral("0"));
    write.text(version + QStringLiteral("\\HELPDIR"), QString(), windowsFolder);

    // On failure, everything written so far is removed again, including keys that existed before
    // this call.
    if (write.failure().isEmpty())
        return true;
    setError(error, QStringLiteral("registering the hyperlink controls failed: ") + write.failure());
    unregisterServer(registry);
    return false;
}

bool unregisterServer(Registry& registry, QString* error)
{
    QString failure;
    bool ok = true;
    for (const ServerClass& c : serverClasses()) {
        const QString progId = QString::fromLatin1(c.progId);
        const std::optional<Value> owner = registry.value(kClasses, progId + QStringLiteral("\\CLSID"), QString());
        // A ProgID that another server took over since is that server's now.
        if (owner && owner->text.compare(registryForm(c.clsid), Qt::CaseInsensitive) == 0)
            ok = removeTree(registry, progId, failure) && ok;
        // removeTree is called before && ok, so one failure does not stop the remaining keys from
        // being removed; failure holds the last error.
        ok = removeTree(registry, clsidKey(c), failure) && ok;
    }
    ok = removeTree(registry, typeLibraryVersionKey(), failure) && ok;

    const QString typeLibrary = QStringLiteral("TypeLib\\") + registryForm(typeLibraryId());
    // The type library's parent key is removed only when it is left empty, so other versions
    // registered under it stay.
    if (registry.keyExists(kClasses, typeLibrary) && registry.subKeys(kClasses, typeLibrary).isEmpty() &&
        registry.valueNames(kClasses, typeLibrary).isEmpty())
        ok = removeTree(registry, typeLibrary, failure) && ok;

    // The message carries only the last failure, even if several removals failed.
    if (!ok)
        setError(error, QStringLiteral("removing the hyperlink controls' registration failed: ") + failure);
    return ok;
}

} // namespace tarn::hyperlink
