// Time of the installer for packages of many small files in nested folders, against
// `msiextract` of the same package followed by a `cp` of the package (the same work: the
// files unpacked into their folders, and the package kept), and how both grow with the
// package's size.
//
// Builds packages of 3,000, 30,000 and 100,000 small files (some 200 bytes each) in a tree
// of nested folders (each folder holds three more and a hundred files), each in two
// layouts: one component per folder, as wixl builds it, and one component per file, as
// packages are usually authored (small_files_packages.h). In every round the sides take
// turns on each package: `msiextract -C` into a fresh folder then `cp` of the package, and
// the installer layer into a fresh machine root on the same file system, each in a
// process of its own, with everything written before synced first. Prints for each
// package each side's median and best time with the machine's load, the installer
// against the peer (goal at most 2 at every size) and the installer's peak resident
// memory; from each size to the next, each side's growth per ten times the files (goal
// for the installer at most 11: it grows with the files, not with their square) and the
// growth of the installer's peak memory against that of the files (goal: no faster). It
// exits 1 only when a side fails or installs the wrong files, never because of a figure.
// Building the largest packages takes some minutes (wixl). Run by hand on an otherwise
// idle machine, pinned to two cores (Release build):
//   taskset -c 2,3 bench_installer_small_files [--rounds N] [--sizes 3000,30000,100000]
#include "bench/installer/installer_child.h"
#include "bench/installer/small_files_packages.h"
#include "bench/support/machine_load.h"
#include "bench/support/median.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Options {
    std::vector<int> sizes{3000, 30000, 100000};
    int rounds = 3;
};

Options parseOptions(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--rounds")) {
            options.rounds = std::max(1, arguments[i + 1].toInt());
        } else if (arguments[i] == QLatin1String("--sizes")) {
            options.sizes.clear();
            for (const QString& size : arguments[i + 1].split(QLatin1Char(','), Qt::SkipEmptyParts))
                options.sizes.push_back(std::max(1, size.toInt()));
            std::sort(options.sizes.begin(), options.sizes.end());
        }
    }
    if (options.sizes.empty())
        options.sizes = Options().sizes;
    return options;
}

int filesBelow(const QString& folder)
{
    int count = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

struct Package {
    int files = 0;
    int folders = 0;
    tarn::bench::ComponentLayout layout = tarn::bench::ComponentLayout::PerFolder;
    QString path;
    std::vector<double> peer, installer, installerMegabytes;
};

// Each folder holds a hundred files.
int foldersFor(int files)
{
    return std::max(1, files / 100);
}

double best(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

double highest(const std::vector<double>& v)
{
    return *std::max_element(v.begin(), v.end());
}

// How many times longer a side takes for ten times the files, from one size to the next.
double perTenfold(double ratio, int filesFrom, int filesTo)
{
    return std::pow(ratio, 1.0 / std::log10(double(filesTo) / filesFrom));
}

const char* layoutName(tarn::bench::ComponentLayout layout)
{
    return layout == tarn::bench::ComponentLayout::PerFile ? "one component per file" : "one component per folder";
}

void printFigures(const std::vector<Package>& packages, tarn::bench::ComponentLayout layout)
{
    using tarn::bench::median;
    std::printf("%s:\n", layoutName(layout));
    const Package* before = nullptr;
    for (const Package& p : packages) {
        if (p.layout != layout)
            continue;
        std::printf("  %d files in %d folders: msiextract + cp median %.3f s, best %.3f s; installer median %.3f s, "
                    "best %.3f s; installer / (msiextract + cp) of medians %.2f, of bests %.2f (goal <= 2); "
                    "installer's peak memory %.1f MB\n",
                    p.files, p.folders, median(p.peer), best(p.peer), median(p.installer), best(p.installer),
                    median(p.installer) / median(p.peer), best(p.installer) / best(p.peer),
                    highest(p.installerMegabytes));
        if (before) {
            const double files = double(p.files) / before->files;
            std::printf("  from %d to %d files (x%.2f): growth per 10x files: installer of medians %.2f, of bests "
                        "%.2f (goal <= 11); msiextract + cp of medians %.2f, of bests %.2f (for reading); installer's "
                        "peak memory x%.2f (goal <= x%.2f, the files')\n",
                        before->files, p.files, files,
                        perTenfold(median(p.installer) / median(before->installer), before->files, p.files),
                        perTenfold(best(p.installer) / best(before->installer), before->files, p.files),
                        perTenfold(median(p.peer) / median(before->peer), before->files, p.files),
                        perTenfold(best(p.peer) / best(before->peer), before->files, p.files),
                        highest(p.installerMegabytes) / highest(before->installerMegabytes), files);
        }
        before = &p;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() >= 3 && arguments[1] == QLatin1String("--install"))
        return tarn::bench::InstallAsChild(arguments[2], arguments.value(3));
    if (arguments.size() == 6 && arguments[1] == QLatin1String("--build-packages")) {
        const int files = std::max(1, arguments[3].toInt());
        return tarn::bench::BuildSmallFilesPackages(arguments[2], files, foldersFor(files), arguments[4], arguments[5])
                   ? 0
                   : 1;
    }

    using tarn::bench::ComponentLayout;
    const Options options = parseOptions(arguments);
    QTemporaryDir work;
    std::vector<Package> packages;
    const QString self = QCoreApplication::applicationFilePath();
    for (const int files : options.sizes) {
        const int folders = foldersFor(files);
        const QString folder = work.filePath(QStringLiteral("package-%1").arg(files));
        const QString perFolder = folder + QStringLiteral("/per-folder.msi");
        const QString perFile = folder + QStringLiteral("/per-file.msi");
        std::printf("building the packages of %d files in %d folders (wixl)\n", files, folders);
        std::fflush(stdout);
        // In a process of its own: a child of this one counts the memory this one holds
        // when it starts in its own peak, and building the largest packages takes much.
        if (tarn::bench::RunChild({self, QStringLiteral("--build-packages"), folder, QString::number(files), perFolder,
                                   perFile})
                .seconds
            < 0) {
            std::fprintf(stderr, "cannot build the packages of %d files\n", files);
            return 1;
        }
        packages.push_back({files, folders, ComponentLayout::PerFolder, perFolder, {}, {}, {}});
        packages.push_back({files, folders, ComponentLayout::PerFile, perFile, {}, {}, {}});
    }
    const QString root = work.filePath(QStringLiteral("machine"));
    const QString extracted = work.filePath(QStringLiteral("extracted"));
    const QString packageCopy = work.filePath(QStringLiteral("copy.msi"));
    const QString installed = root + QStringLiteral("/drive_c/Program Files/Small files");
    const auto fresh = [](const QString& folder) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        sync();
    };
    std::printf("load at the start: %s\n", tarn::bench::machineLoad().constData());
    for (int round = 0; round < options.rounds; ++round) {
        for (Package& p : packages) {
            fresh(extracted);
            QFile::remove(packageCopy);
            sync();
            const tarn::bench::ChildFigures extract =
                tarn::bench::RunChild({QStringLiteral("msiextract"), QStringLiteral("-C"), extracted, p.path});
            const tarn::bench::ChildFigures copy =
                tarn::bench::RunChild({QStringLiteral("cp"), QStringLiteral("--"), p.path, packageCopy});
            const int extractedFiles = filesBelow(extracted);
            fresh(extracted);
            fresh(root);
            const tarn::bench::ChildFigures install =
                tarn::bench::RunChild({self, QStringLiteral("--install"), p.path}, QFile::encodeName(root));
            const int installedFiles = filesBelow(installed);
            if (extract.seconds < 0 || copy.seconds < 0 || install.seconds < 0 || extractedFiles != p.files
                || installedFiles != p.files) {
                std::fprintf(stderr,
                             "round %d, %d files, %s failed (msiextract %.3f s, %d files; cp %.3f s; installer "
                             "%.3f s, %d files)\n",
                             round + 1, p.files, layoutName(p.layout), extract.seconds, extractedFiles, copy.seconds,
                             install.seconds, installedFiles);
                return 1;
            }
            p.peer.push_back(extract.seconds + copy.seconds);
            p.installer.push_back(install.seconds);
            p.installerMegabytes.push_back(install.peakMegabytes);
            std::printf("round %d, %d files in %d folders, %s: msiextract + cp %.3f s, installer %.3f s (%.1f MB); "
                        "load %s\n",
                        round + 1, p.files, p.folders, layoutName(p.layout), p.peer.back(), p.installer.back(),
                        p.installerMegabytes.back(), tarn::bench::machineLoad().constData());
            std::fflush(stdout);
        }
        fresh(root);
    }
    std::printf("%d rounds\n", options.rounds);
    printFigures(packages, ComponentLayout::PerFolder);
    printFigures(packages, ComponentLayout::PerFile);
    std::printf("load at the end: %s\n", tarn::bench::machineLoad().constData());
    std::fflush(stdout); // before the work folder's many files are removed
    return 0;
}
