// Time and peak memory of the installer for one large file, against `cp` of the same
// file, `msiextract` of the package, and the setup program's whole route to the
// installer.
//
// Builds with wixl a package holding one file of incompressible data (200 MB by
// default), then in turns copies the file with `cp`, installs the package into a fresh
// machine root on the same file system (the installer layer alone), unpacks it with
// `msiextract -C` (the peer that reads the same cabinets), and runs the setup program
// silently with a script whose "Apply Changes" installs the same package (the route:
// the package edits, the variable file, the installer). Each runs in a process of its
// own so that its peak resident memory is its own. Prints each side's median and best
// time, the machine's load, and the ratios: the installer against `cp` (for reading:
// the installer also unpacks and keeps the package) and against `msiextract` plus a
// `cp` of the package (the same work and bytes written; goal at most 1), the route against the installer (goal at most 1.3); and the peak
// memory (goal under 64 MB). The route's work beyond the layer is two copies of the
// package (the run's own, which its edits change, and the one kept for the engine cache)
// and one flush of the kept copy: the route is also set against the layer plus two
// `cp` of the package and a `sync` of one copy, measured in the same round (goal at most 1).
//
// The setup program binds itself to the first processor it may use; only its installer
// thread and the copy of the package for the engine cache take back the processors the
// program started with, so the rest of the route runs on one core where the installer
// layer alone may use two. For reading (no goal),
// the installer layer is also timed bound to one core, and the route against that is
// printed.
//
// No side syncs the file it wrote, and everything written before is synced before each
// timed run, so that none pays for another's writes. The installer does sync its
// registry commits, which on a file system that orders data before its journal can
// wait for some of the file data written just before.
//
// The installer also keeps the package for the product's repair and removal, so it
// writes the file's bytes twice (the package copy runs beside the unpacking): the time
// of `cp` of the file and then of the package is printed beside it. Run by hand on an
// otherwise idle machine, pinned to two cores:
//   taskset -c 2,3 bench_installer_large_file [--megabytes N] [--rounds N]
#include "bench/installer/installer_child.h"
#include "bench/support/bench_stats.h"
#include "bench/support/machine_load.h"
#include "bench/support/packed_setup.h"
#include "platform/installer/msi_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Options {
    qint64 megabytes = 200;
    int rounds = 5;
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

using tarn::bench::Cores;

Figures measure(const QStringList& command, const QByteArray& machineRoot = QByteArray(), Cores cores = Cores::AsGiven)
{
    const tarn::bench::ChildFigures f = tarn::bench::RunChild(command, machineRoot, cores);
    return Figures{f.seconds, f.peakMegabytes};
}

// The product and package codes the setup's script names: the package's own.
QString packageSummary(const QString& package, int field)
{
    const auto db = tarn::installer::Database::open(package, tarn::installer::Database::Mode::ReadOnly);
    return db ? db->summaryText(field).value_or(QString()) : QString();
}

// The setup as a product ships it, with a script whose "Apply Changes" installs the
// package (copied as setup.msi anew for each run, as the route edits it).
bool buildSetup(const QString& folder, const QString& package)
{
    const QString description = QStringLiteral("product-code: {35B0E1A2-0000-4000-8000-000000000035}\n"
                                               "revision-code: %1\n"
                                               "title: Large\n"
                                               "> Apply Changes\n| \n| RESULT\n| TRUE\n| FALSE\n")
                                    .arg(packageSummary(package, 9));
    return tarn::bench::BuildPackedSetup(folder, description, tarn::bench::BuiltSetupTools());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // The child that installs: --install <package> [NAME=VALUE]
    if (arguments.size() >= 3 && arguments[1] == QLatin1String("--install"))
        return tarn::bench::InstallAsChild(arguments[2], arguments.value(3));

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
    const QString setupFolder = work.filePath(QStringLiteral("setup"));
    const QString extracted = work.filePath(QStringLiteral("extracted"));
    const QString copy = work.filePath(QStringLiteral("copy.bin"));
    const QString packageCopy = work.filePath(QStringLiteral("copy.msi"));
    if (!buildSetup(setupFolder, package)) {
        std::fprintf(stderr, "cannot build the setup\n");
        return 1;
    }
    const QString setupPackage = QDir(setupFolder).filePath(QStringLiteral("setup.msi"));
    const QString installed = root + QStringLiteral("/drive_c/Program Files/Large/big.bin");
    std::vector<double> cpTimes, installTimes, oneCoreTimes, bothTimes, routeTimes, extractTimes, extractCpTimes,
        boundTimes;
    double peak = 0;
    auto freshRoot = [&] {
        QDir(root).removeRecursively();
        QDir().mkpath(root);
    };
    std::printf("load at the start: %s\n", tarn::bench::machineLoad().constData());
    // The sides take turns in every round, so that a change in the machine's load
    // falls on all.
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
        // The package copy just written, still in memory, made durable: the flush the
        // route owes its kept copy.
        const Figures flush = measure({QStringLiteral("sync"), QStringLiteral("--"), packageCopy});
        freshRoot();
        sync();
        const Figures install = measure({self, QStringLiteral("--install"), package}, QFile::encodeName(root));
        const bool installOk = QFileInfo(installed).size() == QFileInfo(source).size();
        freshRoot();
        sync();
        const Figures oneCore =
            measure({self, QStringLiteral("--install"), package}, QFile::encodeName(root), Cores::First);
        const bool oneCoreOk = QFileInfo(installed).size() == QFileInfo(source).size();
        QDir(extracted).removeRecursively();
        QDir().mkpath(extracted);
        sync();
        const Figures extract = measure({QStringLiteral("msiextract"), QStringLiteral("-C"), extracted, package});
        freshRoot();
        QFile::remove(setupPackage);
        QFile::copy(package, setupPackage);
        sync();
        const Figures route = measure({setupFolder + QStringLiteral("/setup"), QStringLiteral("/s")}, QFile::encodeName(root));
        const bool routeOk = QFileInfo(installed).size() == QFileInfo(source).size();
        if (cp.seconds < 0 || both.seconds < 0 || install.seconds < 0 || !installOk || oneCore.seconds < 0
            || !oneCoreOk || extract.seconds < 0 || route.seconds < 0 || !routeOk || flush.seconds < 0) {
            std::fprintf(stderr,
                         "round %d failed (cp %.3f, install %.3f %d, on one core %.3f %d, msiextract %.3f, route %.3f "
                         "%d)\n",
                         round + 1, cp.seconds, install.seconds, installOk, oneCore.seconds, oneCoreOk, extract.seconds,
                         route.seconds, routeOk);
            return 1;
        }
        std::printf("round %d: cp %.3f s, installer %.3f s (%.1f MB peak), on one core %.3f s, msiextract %.3f s, "
                    "setup route %.3f s (%.1f MB peak); load %s\n",
                    round + 1, cp.seconds, install.seconds, install.peakMegabytes, oneCore.seconds, extract.seconds,
                    route.seconds, route.peakMegabytes, tarn::bench::machineLoad().constData());
        std::fflush(stdout);
        cpTimes.push_back(cp.seconds);
        installTimes.push_back(install.seconds);
        oneCoreTimes.push_back(oneCore.seconds);
        bothTimes.push_back(both.seconds);
        extractTimes.push_back(extract.seconds);
        extractCpTimes.push_back(extract.seconds + package2.seconds);
        routeTimes.push_back(route.seconds);
        boundTimes.push_back(install.seconds + 2 * package2.seconds + flush.seconds);
        peak = std::max(peak, install.peakMegabytes);
    }
    using tarn::bench::median;
    const auto best = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    const auto line = [&](const char* what, const std::vector<double>& v) {
        std::printf("%-36s median %.3f s, best %.3f s\n", what, median(v), best(v));
    };
    const auto ratio = [&](const char* what, const std::vector<double>& a, const std::vector<double>& b,
                           const char* goal) {
        std::printf("%-44s of medians %.2f, of bests %.2f (goal %s)\n", what, median(a) / median(b),
                    best(a) / best(b), goal);
    };
    std::printf("%lld MB file, %d rounds\n", static_cast<long long>(options.megabytes), options.rounds);
    line("cp of the file:", cpTimes);
    line("cp of the file, then of the package:", bothTimes);
    line("msiextract -C:", extractTimes);
    line("msiextract, then cp of the package:", extractCpTimes);
    line("installer layer:", installTimes);
    line("installer layer on one core:", oneCoreTimes);
    line("setup /s (the whole route):", routeTimes);
    line("layer + 2 package copies + 1 flush:", boundTimes);
    ratio("installer / cp:", installTimes, cpTimes, "none, for reading");
    ratio("installer / (cp of file and package):", installTimes, bothTimes, "none, for reading");
    ratio("installer / (msiextract + cp of package):", installTimes, extractCpTimes, "<= 1");
    ratio("setup route / installer:", routeTimes, installTimes, "<= 1.3");
    ratio("setup route / installer on one core:", routeTimes, oneCoreTimes, "none, for reading");
    ratio("setup route / (layer + copies + flush):", routeTimes, boundTimes, "<= 1");
    std::printf("installer peak resident memory %.1f MB (goal < 64)\n", peak);
    std::printf("load at the end: %s\n", tarn::bench::machineLoad().constData());
    return 0;
}
