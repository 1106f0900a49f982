#include "setup/system/library_registration.h"

#include "setup/fileutil/file_system.h"
#include "setup/fileutil/path_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdint>

#include <dlfcn.h>

namespace tarn::setup {

namespace {

using ServerEntry = std::int32_t (*)();

} // namespace

bool RegisterLibrary(const QString& file, bool doRegister)
{
    const QString native = NativePath(file);
    if (native.isEmpty())
        return false;
    const QString extension = ExtractFileExt(file).toUpper();
    if (extension == QLatin1String(".TLB"))
        return RegisterTypeLibrary(native, doRegister);
    if (extension == QLatin1String(".EXE"))
        return RegisterExeServer(native, doRegister);
    return RegisterDllServer(native, doRegister);
}

bool RegisterDllServer(const QString& nativeFile, bool doRegister)
{
    // Only by its absolute path: a bare name would be searched for along the loader's
    // path, which is not the file the script named.
    if (!QDir::isAbsolutePath(nativeFile) || !QFileInfo(nativeFile).isFile())
        return false;
    void* library = ::dlopen(QFile::encodeName(nativeFile).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    const char* name = doRegister ? "DllRegisterServer" : "DllUnregisterServer";
    const auto entry = reinterpret_cast<ServerEntry>(::dlsym(library, name));
    if (entry && entry() == 0)
        return true;
    ::dlclose(library);
    return false;
}

bool RegisterTypeLibrary(const QString& nativeFile, bool doRegister)
{
    (void)nativeFile, (void)doRegister;
    return false;
}

bool RegisterExeServer(const QString& nativeFile, bool doRegister)
{
    const QFileInfo info(nativeFile);
    if (!info.isFile() || !info.isExecutable())
        return false;
    return QProcess::startDetached(nativeFile, {doRegister ? QStringLiteral("/regserver") : QStringLiteral("/unregserver")});
}

} // namespace tarn::setup
