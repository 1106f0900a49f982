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
    // User and system time: on a busy machine it grows less with the load than the wall
    // time does, which waits for the processors the others hold.
    double processorSeconds = 0;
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
    f.processorSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                         + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return f;
}

// Where the child writes the seconds from its start to the first message of progress
// and to the first move of the bar (see FirstProgressOf), when the parent names a file.
inline const char* const FirstProgressFileVariable = "TARN_BENCH_FIRST_PROGRESS";

struct FirstProgress {
    double message = -1; // the first progress message of any kind (the bar's length)
    double move = -1;    // the first that moves the bar
};

// What the child wrote to the file; -1 for what it never saw.
inline FirstProgress FirstProgressOf(const QString& file)
{
    QFile f(file);
    FirstProgress p;
    if (f.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = f.readAll().simplified().split(' ');
        p.message = fields.value(0).isEmpty() ? -1 : fields.value(0).toDouble();
        p.move = fields.value(1).isEmpty() ? -1 : fields.value(1).toDouble();
    }
    return p;
}

// The child's work: installs the package with the properties given; 0 on success.
inline int InstallAsChild(const QString& package, const QString& property)
{
    namespace message = tarn::installer::message;
    tarn::installer::Installer installer;
    QElapsedTimer clock;
    clock.start();
    FirstProgress first;
    const QByteArray firstProgressFile = qgetenv(FirstProgressFileVariable);
    // A failed run says why on standard error, which the benchmark passes on. Progress
    // is read as the setup program's dialogs read it: "1: 0 ..." gives the bar its
    // length, "1: 2 2: n" moves it by n.
    installer.setExternalUi(
        [&](unsigned type, const QString& text) {
            if ((type & 0xFF000000u) != message::Progress) {
                std::fprintf(stderr, "%s\n", qPrintable(text));
                return 0;
            }
            if (first.message < 0)
                first.message = clock.nsecsElapsed() / 1e9;
            if (first.move < 0 && text.startsWith(QLatin1String("1: 2 ")))
                first.move = clock.nsecsElapsed() / 1e9;
            return 0;
        },
        message::maskBit(message::Error) | (firstProgressFile.isEmpty() ? 0u : message::maskBit(message::Progress)));
    tarn::installer::PropertyList list;
    if (!property.isEmpty())
        list.append({property.section(QLatin1Char('='), 0, 0), property.section(QLatin1Char('='), 1)});
    const unsigned code = installer.installProduct(package, list);
    if (!firstProgressFile.isEmpty()) {
        QFile out(QFile::decodeName(firstProgressFile));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(QByteArray::number(first.message) + ' ' + QByteArray::number(first.move) + '\n');
    }
    if (code != tarn::installer::result::Success)
        std::fprintf(stderr, "installer result %u\n", code);
    return code == tarn::installer::result::Success ? 0 : 1;
}

} // namespace tarn::bench
