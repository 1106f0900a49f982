#include "setup/fileutil/program_start.h"

#include "platform/files/file_handle.h"
#include "platform/files/held_name.h"
#include "platform/paths/native_files.h"

#include <QFile>

#include <cerrno>
#include <thread>
#include <vector>

#include <grp.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarn::setup {

namespace {

// NUL-terminated copies that outlive the start, and the pointer array execve wants.
struct ArgumentVector {
    std::vector<QByteArray> storage;
    std::vector<char*> pointers;

    explicit ArgumentVector(const QList<QByteArray>& items)
    {
        storage.assign(items.begin(), items.end());
        for (QByteArray& item : storage)
            pointers.push_back(item.data());
        pointers.push_back(nullptr);
    }
    char** data() { return pointers.data(); }
};

pid_t startAsUser(const QByteArray& file, int held, char** argv, char** envp, uid_t user, gid_t group)
{
    // fork rather than posix_spawn: the child must change its account before exec.
    // Between fork and exec only async-signal-safe calls happen.
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(user) != 0)
        _exit(127);
    // A script's interpreter reads a program started through its handle by the handle's
    // name: it stays open across the start.
    if (held >= 0 && fcntl(held, F_SETFD, 0) != 0)
        _exit(127);
    execve(file.constData(), argv, envp);
    _exit(127);
}

} // namespace

pid_t StartProgram(const ProgramStart& start, QString* why)
{
    // A run as root starts the program through the handle it checked (no other account
    // could have changed the file or a folder above it), so that nothing can be put in
    // its place between the check and the start.
    tarn::files::FileHandle held;
    if (geteuid() == 0) {
        held = tarn::paths::OpenFileToRun(start.program, why, start.environment);
        if (!held) {
            errno = EACCES;
            return -1;
        }
    }
    const QByteArray file = QFile::encodeName(held ? tarn::files::HeldName(held.get()) : start.program);
    QList<QByteArray> args{QFile::encodeName(start.program)};
    for (const QString& a : start.arguments)
        args.append(a.toLocal8Bit());
    ArgumentVector argv(args);
    QList<QByteArray> envItems;
    for (const QString& line : start.environment)
        if (!line.isEmpty())
            envItems.append(line.toLocal8Bit());
    ArgumentVector env(envItems);
    char** envp = start.environment.isEmpty() ? environ : env.data();

    if (start.user)
        return startAsUser(file, held.get(), argv.data(), envp, *start.user, start.group);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (held)
        posix_spawn_file_actions_adddup2(&actions, held.get(), held.get()); // clears close-on-exec
    if (start.quiet) {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    const int error = posix_spawn(&pid, file.constData(), &actions, nullptr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        if (why)
            *why = start.program + QStringLiteral(": ") + tarn::files::SystemErrorText(error);
        errno = error;
        return -1;
    }
    return pid;
}

qint32 WaitForProgram(pid_t pid)
{
    int status = 0;
    pid_t ended;
    do {
        ended = waitpid(pid, &status, 0);
    } while (ended == -1 && errno == EINTR);
    if (ended != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ReleaseProgram(pid_t pid)
{
    std::thread([pid] { WaitForProgram(pid); }).detach();
}

} // namespace tarn::setup
