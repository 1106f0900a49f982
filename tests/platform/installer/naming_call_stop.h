// Runs a program under ptrace and holds it at the one moment a race needs: the entry of
// the first system call that would give a file a chosen name (a create, a link or a
// rename to it). The test then does what another program might do in that gap (put a
// file at the name, or kill the program) before the call goes on. No hook in the
// program: it runs as it always does, only held at that call.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QtGlobal>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <string>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tarn::installer::testing {

struct HeldRun {
    bool held = false;   // the program reached the call
    bool killed = false; // it died by a signal
    int exitCode = -1;   // else its exit code
};

namespace naming_call_detail {

// The path the system call at its entry would give a file as its name; empty for any
// other call.
inline QByteArray namedPath(pid_t tid, const __ptrace_syscall_info& info)
{
    const auto& e = info.entry;
    std::uint64_t address = 0;
    if (e.nr == SYS_openat && (e.args[2] & O_CREAT))
        address = e.args[1];
    else if (e.nr == SYS_linkat || e.nr == SYS_renameat || e.nr == SYS_renameat2)
        address = e.args[3];
#ifdef SYS_rename
    else if (e.nr == SYS_link || e.nr == SYS_rename)
        address = e.args[1];
#endif
    if (address == 0)
        return {};
    const int mem = ::open(("/proc/" + std::to_string(tid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (mem < 0)
        return {};
    char text[4096] = {};
    const ssize_t n = ::pread(mem, text, sizeof text - 1, off_t(address));
    ::close(mem);
    return n > 0 ? QByteArray(text) : QByteArray();
}

} // namespace naming_call_detail

// Runs `program` with `arguments`, holds it at the first call that names a file `name`
// (in any folder), runs `atCall` there, then lets the call go on, or kills the program
// first when `kill` is set (`atCall` then runs once it is dead).
inline HeldRun RunHeldAtNaming(const QString& program, const QStringList& arguments, const QByteArray& name,
                               const std::function<void()>& atCall, bool kill)
{
    std::vector<QByteArray> storage{QFile::encodeName(program)};
    for (const QString& a : arguments)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    // The leak checker of a sanitized build stops the program's threads with ptrace at
    // its exit, which a program traced already cannot: it is left out.
    std::vector<QByteArray> environment;
    for (char** e = environ; *e; ++e)
        if (!QByteArray(*e).startsWith("ASAN_OPTIONS="))
            environment.push_back(*e);
    environment.push_back("ASAN_OPTIONS=" + qgetenv("ASAN_OPTIONS") + ":detect_leaks=0");
    std::vector<char*> envp;
    for (QByteArray& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    HeldRun run;
    const pid_t child = ::fork();
    if (child == 0) {
        // Only calls that are safe after a fork of a threaded process, until the exec.
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (child < 0)
        return run;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status))
        return run;
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
             PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
    ::ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
    for (;;) {
        const pid_t tid = ::waitpid(-1, &status, __WALL);
        if (tid < 0)
            break; // every thread is gone
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            if (tid == child) {
                run.killed = WIFSIGNALED(status);
                run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            continue;
        }
        int deliver = 0;
        const int signal = WSTOPSIG(status);
        if (signal == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            if (!run.held && ::ptrace(PTRACE_GET_SYSCALL_INFO, tid, sizeof info, &info) > 0
                && info.op == PTRACE_SYSCALL_INFO_ENTRY) {
                const QByteArray path = naming_call_detail::namedPath(tid, info);
                if (!path.isEmpty() && (path == name || path.endsWith("/" + name))) {
                    run.held = true;
                    if (kill) {
                        ::kill(child, SIGKILL);
                        int reaped = 0;
                        while (::waitpid(-1, &reaped, __WALL) > 0) {
                        }
                        run.killed = true;
                        atCall();
                        break;
                    }
                    atCall();
                }
            }
        } else if (signal != SIGTRAP && signal != SIGSTOP) {
            deliver = signal; // the program's own signals reach it
        }
        ::ptrace(PTRACE_SYSCALL, tid, nullptr, reinterpret_cast<void*>(std::intptr_t(deliver)));
    }
    return run;
}

} // namespace tarn::installer::testing
