// Time and peak memory of the installer for one large file, against `cp` of the same
// file.
//
// Builds with wixl a package holding one file of incompressible data (200 MB by
// default), then in turns copies the file with `cp` and installs the package into a
// fresh machine root, each in a process of its own so that its peak resident memory is
// its own. Prints the best time of each, their ratio (goal: at most 1.5) and the peak
// memory (goal: under 64 MB). The installer also keeps the package for the product's
// removal, so it writes the file's bytes twice: the time of `cp` of the file and then of
// the package is printed beside it, the same bytes written. Run by hand on an otherwise
// idle machine:
//   bench_installer_large_file [--megabytes N] [--rounds N]
#include "platform/installer/installer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Options {
    qint64 megabytes = 200;
    int rounds = 3;
};

struct Figures {
    double seconds = -1;
    double peakMegabytes = 0;
};

Options parseOptions(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--megabytes"))
            options.megabytes = std::max<qint64>(1, arguments[i + 1].toLongLong());
        else if (arguments[i] == QLatin1String("--rounds"))
            options.rounds = std::max(1, arguments[i + 1].toInt());
    }
    return options;
}

bool writeNoise(const QString& path, qint64 megabytes)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QRandomGenerator generator(35);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 i = 0; i < megabytes; ++i) {
        generator.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        if (out.write(chunk) != chunk.size())
            return false;
    }
    return out.flush();
}

bool buildPackage(const QString& folder, const QString& package)
{
    const QString wxs = QDir(folder).filePath(QStringLiteral("large.wxs"));
    QFile f(wxs);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(R"(<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="{35B0E1A2-0000-4000-8000-000000000035}" Name="Large" Language="1033" Version="1.0.0"
           Manufacturer="Bench" UpgradeCode="{35B0E1A2-0000-4000-8000-000000000036}">
    <Package InstallerVersion="200" Compressed="yes"/>
    <Media Id="1" Cabinet="large.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFilesFolder">
        <Directory Id="INSTALLDIR" Name="Large">
          <Component Id="Big" Guid="{35B0E1A2-0000-4000-8000-000000000037}">
            <File Id="BigBin" Name="big.bin" Source="big.bin" KeyPath="yes"/>
          </Component>
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="Main" Level="1"><ComponentRef Id="Big"/></Feature>
  </Product>
</Wix>
)");
    f.close();
    QProcess wixl;
    wixl.setWorkingDirectory(folder);
    wixl.start(QStringLiteral("wixl"), {QStringLiteral("-o"), package, wxs});
    return wixl.waitForFinished(600000) && wixl.exitCode() == 0;
}

// Runs the program as a child and measures its wall time and peak resident memory.
Figures measure(const QStringList& command, const QByteArray& machineRoot = QByteArray())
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
        if (!machineRoot.isEmpty())
            setenv("TARN_ROOT", machineRoot.constData(), 1);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return {};
    Figures f;
    f.seconds = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? clock.nsecsElapsed() / 1e9 : -1;
    f.peakMegabytes = usage.ru_maxrss / 1024.0;
    return f;
}

int installMode(const QString& package, const QString& properties)
{
    tarn::installer::Installer installer;
    tarn::installer::PropertyList list;
    if (!properties.isEmpty())
        list.append({properties.section(QLatin1Char('='), 0, 0), properties.section(QLatin1Char('='), 1)});
    const unsigned code = installer.installProduct(package, list);
    if (code != tarn::installer::result::Success)
        std::fprintf(stderr, "installer result %u\n", code);
    return code == tarn::installer::result::Success ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // The child that installs: --install <package> [NAME=VALUE]
    if (arguments.size() >= 3 && arguments[1] == QLatin1String("--install"))
        return installMode(arguments[2], arguments.value(3));

    const Options options = parseOptions(arguments);
    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("big.bin"));
    const QString package = work.filePath(QStringLiteral("large.msi"));
    if (!writeNoise(source, options.megabytes) || !buildPackage(work.path(), package)) {
        std::fprintf(stderr, "cannot build the package\n");
        return 1;
    }
    const QString self = QCoreApplication::applicationFilePath();
    const QString root = work.filePath(QStringLiteral("machine"));
    const QString copy = work.filePath(QStringLiteral("copy.bin"));
    const QString packageCopy = work.filePath(QStringLiteral("copy.msi"));
    Figures bestCp, bestInstall, bestBoth;
    double peak = 0;
    for (int round = 0; round < options.rounds; ++round) {
        QFile::remove(copy);
        sync();
        const Figures cp = measure({QStringLiteral("cp"), QStringLiteral("--"), source, copy});
        QFile::remove(copy);
        QFile::remove(packageCopy);
        sync();
        Figures both = measure({QStringLiteral("cp"), QStringLiteral("--"), source, copy});
        const Figures package2 = measure({QStringLiteral("cp"), QStringLiteral("--"), package, packageCopy});
        both.seconds = both.seconds < 0 || package2.seconds < 0 ? -1 : both.seconds + package2.seconds;
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        sync();
        const Figures install = measure({self, QStringLiteral("--install"), package}, QFile::encodeName(root));
        const QString installed = root + QStringLiteral("/drive_c/Program Files/Large/big.bin");
        if (cp.seconds < 0 || both.seconds < 0 || install.seconds < 0 || QFileInfo(installed).size() != QFileInfo(source).size()) {
            std::fprintf(stderr, "round %d failed\n", round + 1);
            return 1;
        }
        std::printf("round %d: cp %.3f s (%.1f MB peak), install %.3f s (%.1f MB peak)\n", round + 1, cp.seconds,
                    cp.peakMegabytes, install.seconds, install.peakMegabytes);
        std::fflush(stdout);
        if (bestCp.seconds < 0 || cp.seconds < bestCp.seconds)
            bestCp = cp;
        if (bestBoth.seconds < 0 || both.seconds < bestBoth.seconds)
            bestBoth = both;
        if (bestInstall.seconds < 0 || install.seconds < bestInstall.seconds)
            bestInstall = install;
        peak = std::max(peak, install.peakMegabytes);
    }
    std::printf("%lld MB file: cp best %.3f s, installer best %.3f s, ratio %.2f (goal <= 1.5); cp of the file and "
                "of the package best %.3f s, ratio %.2f; installer peak resident memory %.1f MB (goal < 64)\n",
                static_cast<long long>(options.megabytes), bestCp.seconds, bestInstall.seconds,
                bestInstall.seconds / bestCp.seconds, bestBoth.seconds, bestInstall.seconds / bestBoth.seconds, peak);
    return 0;
}
