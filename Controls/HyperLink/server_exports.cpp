#include "Controls/HyperLink/server_exports.h"

#include "Controls/HyperLink/class_factory.h"
#include "Controls/HyperLink/server_lifetime.h"
#include "Controls/HyperLink/server_registration.h"
#include "platform/registry/registry.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <dlfcn.h>
#include <unistd.h>

namespace {

using namespace tarn::hyperlink;

// The file this code was loaded from, as the host loaded it.
QString ownLibraryPath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) == 0 || !info.dli_fname)
        return {};
    // A host that loaded the file through a handle it holds ("/proc/self/fd/<n>", as the
    // setup program does) is asked where that handle's file lies: the system's answer
    // is the file's own path, and nothing on the way to it is looked up by name.
    const QByteArray loaded(info.dli_fname);
    if (loaded.startsWith("/proc/self/fd/")) {
        char target[PATH_MAX];
        const ssize_t length = ::readlink(loaded.constData(), target, sizeof target);
        if (length > 0 && length < ssize_t(sizeof target) && target[0] == '/')
            return QFile::decodeName(QByteArray(target, int(length)));
    }
    const QFileInfo file(QString::fromLocal8Bit(info.dli_fname));
    const QString canonical = file.canonicalFilePath();
    return canonical.isEmpty() ? file.absoluteFilePath() : canonical;
}

} // namespace

extern "C" {

std::int32_t DllRegisterServer(void)
{
    const QString library = ownLibraryPath();
    tarn::registry::Registry registry;
    QString error;
    if (library.isEmpty())
        error = QStringLiteral("the library cannot tell its own path");
    else if (!registry.isOpen())
        error = registry.lastError();
    else if (registerServer(registry, library, &error))
        return kResultOk;
    qWarning().noquote() << "DllRegisterServer:" << error;
    return kRegistrationFailed;
}

std::int32_t DllUnregisterServer(void)
{
    tarn::registry::Registry registry;
    QString error;
    if (!registry.isOpen())
        error = registry.lastError();
    else if (unregisterServer(registry, &error))
        return kResultOk;
    qWarning().noquote() << "DllUnregisterServer:" << error;
    return kRegistrationFailed;
}

std::int32_t DllGetClassObject(const CeltaGuid* rclsid, const CeltaGuid* riid, void** ppv)
{
    if (!ppv)
        return kInvalidPointer;
    *ppv = nullptr;
    if (!rclsid || !riid)
        return kInvalidPointer;
    const ServerClass* served = serverClassFor(toUuid(*rclsid));
    if (!served)
        return kClassNotAvailable;
    ClassFactory* factory = createClassFactory(served->kind);
    const std::int32_t result = factory->QueryInterface(riid, ppv);
    factory->Release();
    return result;
}

std::int32_t DllCanUnloadNow(void)
{
    return serverCanUnload() ? kResultOk : kResultFalse;
}

} // extern "C"
