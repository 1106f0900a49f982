#include "platform/process/server_registration.h"

#include "platform/files/file_handle.h"
#include "platform/files/held_name.h"
#include "platform/paths/native_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace tarn::process {

namespace {

using ServerEntry = std::int32_t (*)();

bool fail(QString* why, const QString& reason)
{
    if (why)
        *why = reason;
    return false;
}

// What Qt's messages say while a library registers: a library of this suite reports its
// reason that way, and the caller's trace log is where it belongs. The messages still
// reach the handler that was there before.
class MessagesDuring {
public:
    MessagesDuring()
    {
        QMutexLocker lock(&s_mutex);
        s_heard.clear();
        s_previous = qInstallMessageHandler(&MessagesDuring::hear);
    }
    ~MessagesDuring()
    {
        qInstallMessageHandler(s_previous);
    }
    MessagesDuring(const MessagesDuring&) = delete;
    MessagesDuring& operator=(const MessagesDuring&) = delete;

    QString heard() const
    {
        QMutexLocker lock(&s_mutex);
        return s_heard.join(QStringLiteral("; "));
    }

private:
    static void hear(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        QtMessageHandler previous = nullptr;
        {
            QMutexLocker lock(&s_mutex);
            if (type != QtDebugMsg && type != QtInfoMsg)
                s_heard.append(text);
            previous = s_previous;
        }
        if (previous)
            previous(type, context, text);
    }

    static inline QMutex s_mutex;
    static inline QStringList s_heard;
    static inline QtMessageHandler s_previous = nullptr;
};

QString exportName(bool doRegister)
{
    return QLatin1String(doRegister ? "DllRegisterServer" : "DllUnregisterServer");
}

} // namespace

bool RegisterServerFile(const QString& nativeFile, bool doRegister, QString* why)
{
    if (nativeFile.isEmpty())
        return fail(why, QStringLiteral("no file was named"));
    const QString extension = QFileInfo(nativeFile).suffix().toUpper();
    if (extension == QLatin1String("TLB"))
        return RegisterTypeLibrary(nativeFile, doRegister, why);
    if (extension == QLatin1String("EXE"))
        return RegisterExeServer(nativeFile, doRegister, why);
    return RegisterDllServer(nativeFile, doRegister, why);
}

bool RegisterDllServer(const QString& nativeFile, bool doRegister, QString* why)
{
    // Only by its absolute path: a bare name would be searched for along the loader's
    // path, which is not the file the script named.
    if (!QDir::isAbsolutePath(nativeFile))
        return fail(why, nativeFile + QStringLiteral(": the library's path is not absolute"));
    // Loaded from the file reached through its folder's handle (a link of another
    // account in its place is not followed, and only a regular file is loaded), by the
    // name that stands for the handle; as root only a file no other account could change.
    files::FileHandle file = paths::OpenFileToRun(nativeFile, why);
    if (!file)
        return false;
    void* library = ::dlopen(QFile::encodeName(files::HeldName(file.get())).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return fail(why, nativeFile + QStringLiteral(": ") + QString::fromLocal8Bit(::dlerror()));
    // The loader knows the library by that name ("/proc/self/fd/<n>") and answers a
    // later load by the same name with it, while it stays loaded: a library that
    // registered is never unloaded, and closing one need not unload it. So the handle
    // stays open for the rest of the process: its number, and with it the name, never
    // passes to another library's file.
    file.release();
    const QString name = exportName(doRegister);
    const auto entry = reinterpret_cast<ServerEntry>(::dlsym(library, name.toLatin1().constData()));
    if (!entry) {
        ::dlclose(library);
        return fail(why, nativeFile + QStringLiteral(": the library exports no ") + name);
    }
    std::int32_t result = 0;
    QString said;
    {
        MessagesDuring messages;
        result = entry();
        said = messages.heard();
    }
    if (result == 0)
        return true;
    ::dlclose(library);
    QString reason = nativeFile + QStringLiteral(": ") + name + QStringLiteral(" returned 0x%1").arg(quint32(result), 8, 16, QLatin1Char('0'));
    if (!said.isEmpty())
        reason += QStringLiteral(" (") + said + u')';
    return fail(why, reason);
}

bool RegisterTypeLibrary(const QString& nativeFile, bool doRegister, QString* why)
{
    (void)doRegister;
    return fail(why, nativeFile + QStringLiteral(": type libraries cannot be registered on this machine"));
}

bool RegisterExeServer(const QString& nativeFile, bool doRegister, QString* why)
{
    if (!QDir::isAbsolutePath(nativeFile))
        return fail(why, nativeFile + QStringLiteral(": the program's path is not absolute"));
    const files::FileHandle file = paths::OpenFileToRun(nativeFile, why);
    if (!file)
        return false;
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !(status.st_mode & 0111))
        return fail(why, nativeFile + QStringLiteral(": the file is not a program"));
    // Started through the handle, so that what was checked is what runs.
    const QByteArray held = QFile::encodeName(files::HeldName(file.get()));
    QByteArray argv0 = QFile::encodeName(nativeFile);
    QByteArray flag = doRegister ? QByteArrayLiteral("/regserver") : QByteArrayLiteral("/unregserver");
    char* argv[] = {argv0.data(), flag.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The handle stays open across the start (a script's interpreter reads it by that name).
    posix_spawn_file_actions_adddup2(&actions, file.get(), file.get());
    pid_t pid = -1;
    const int error = posix_spawn(&pid, held.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return fail(why, nativeFile + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
    // Not waited for; its end is collected in the background.
    std::thread([pid] {
        int ended = 0;
        while (::waitpid(pid, &ended, 0) == -1 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace tarn::process
