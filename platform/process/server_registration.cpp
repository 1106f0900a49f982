#include "platform/process/server_registration.h"

#include "platform/files/file_handle.h"
#include "platform/files/held_name.h"
#include "platform/paths/native_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdint>
#include <optional>

#include <dlfcn.h>
#include <sys/stat.h>

namespace tarn::process {

namespace {

using ServerEntry = std::int32_t (*)();

} // namespace

bool RegisterServerFile(const QString& nativeFile, bool doRegister)
{
    if (nativeFile.isEmpty())
        return false;
    const QString extension = QFileInfo(nativeFile).suffix().toUpper();
    if (extension == QLatin1String("TLB"))
        return RegisterTypeLibrary(nativeFile, doRegister);
    if (extension == QLatin1String("EXE"))
        return RegisterExeServer(nativeFile, doRegister);
    return RegisterDllServer(nativeFile, doRegister);
}

bool RegisterDllServer(const QString& nativeFile, bool doRegister)
{
    // Only by its absolute path: a bare name would be searched for along the loader's
    // path, which is not the file the script named.
    if (!QDir::isAbsolutePath(nativeFile))
        return false;
    // Loaded from the file reached through its folder's handle (a link of another
    // account in its place is not followed, and only a regular file is loaded), by the
    // name that stands for the handle.
    const files::FileHandle file = paths::OpenRegularFileAt(nativeFile, nullptr);
    if (!file)
        return false;
    void* library = ::dlopen(QFile::encodeName(files::HeldName(file.get())).constData(), RTLD_NOW | RTLD_LOCAL);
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
    const std::optional<struct stat> entry = paths::EntryAt(nativeFile);
    if (!QDir::isAbsolutePath(nativeFile) || !entry || !S_ISREG(entry->st_mode) || !(entry->st_mode & 0111))
        return false;
    return QProcess::startDetached(nativeFile, {doRegister ? QStringLiteral("/regserver") : QStringLiteral("/unregserver")});
}

} // namespace tarn::process
