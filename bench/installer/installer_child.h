// What the installer benchmarks share: each side runs as a child process of its own, so
// that its wall time and peak resident memory are its own, and the installer's side is
// this benchmark program itself started with "--install <package> [NAME=VALUE]".
#pragma once

#include "platform/installer/installer.h"
#include "platform/process/processor_binding.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tarn::bench {

struct ChildFigures {
    double seconds = -1; // -1 when the child failed
    double peakMegabytes = 0;
};

enum class Cores { AsGiven, First };

// Runs the program as a child (with TARN_ROOT set when machineRoot is given, its
// standard output dropped) and measures its wall time and peak resident memory.
inline ChildFigures RunChild(const QStringList& command, const QByteArray& machineRoot = QByteArray(),
                             Cores cores = Cores::AsGiven)
{
    std::vector<QByteArray> args;
    for (const QString& a : command)
        args.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    QElapsedTimer clock;
    clock.start();
    const pid_t child = fork();
    if (child == 0) {
        // What a side prints (msiextract names every file) is not part of the run.
        if (const int quiet = ::open("/dev/null", O_WRONLY); quiet >= 0)
            ::dup2(quiet, STDOUT_FILENO);
        if (!machineRoot.isEmpty())
            setenv("TARN_ROOT", machineRoot.constData(), 1);
        if (cores == Cores::First)
            tarn::process::BindToFirstProcessor(); // as the setup program binds itself
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return {};
    ChildFigures f;
    f.seconds = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? clock.nsecsElapsed() / 1e9 : -1;
    f.peakMegabytes = usage.ru_maxrss / 1024.0;
    return f;
}

// The child's work: installs the package with the properties given; 0 on success.
inline int InstallAsChild(const QString& package, const QString& property)
{
    tarn::installer::Installer installer;
    // A failed run says why on standard error, which the benchmark passes on.
    installer.setExternalUi(
        [](unsigned, const QString& text) {
            std::fprintf(stderr, "%s\n", qPrintable(text));
            return 0;
        },
        tarn::installer::message::maskBit(tarn::installer::message::Error));
    tarn::installer::PropertyList list;
    if (!property.isEmpty())
        list.append({property.section(QLatin1Char('='), 0, 0), property.section(QLatin1Char('='), 1)});
    const unsigned code = installer.installProduct(package, list);
    if (code != tarn::installer::result::Success)
        std::fprintf(stderr, "installer result %u\n", code);
    return code == tarn::installer::result::Success ? 0 : 1;
}

} // namespace tarn::bench
