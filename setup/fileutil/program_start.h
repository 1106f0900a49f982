// Starting a program of this machine without a shell: the program file and its
// arguments go to the kernel as they are, so no text of a script can add a command.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include <sys/types.h>

namespace tarn::setup {

struct ProgramStart {
    QString program;          // native path of the program file
    QStringList arguments;    // after the program's own name
    QStringList environment;  // NAME=VALUE lines; empty: this program's environment
    // Only for a setup program running as root: the account the program runs under.
    std::optional<uid_t> user;
    gid_t group = 0;
    // A tool run hidden: its input and output are /dev/null.
    bool quiet = false;
};

// The started process, or -1 (errno set, and `why` when given naming the program and
// the reason) when it could not be started. A run as root starts only a program that
// no other account could have changed, nor anything it loads, the loader variables of
// `environment` included (paths::OpenFileToRun()), through the handle it checked.
pid_t StartProgram(const ProgramStart& start, QString* why = nullptr);
// Blocks until the process has ended: its exit code, or -1 when a signal ended it.
qint32 WaitForProgram(pid_t pid);
// Lets the process run on; its end is collected in the background.
void ReleaseProgram(pid_t pid);

} // namespace tarn::setup
