// Time of the installer for packages of many small files in folders nested thirty deep,
// one component per file as packages are usually authored, without and with one
// shortcut per component, against the same work done by plain tools, and how both grow
// with the package's size. For each package it measures three steps in turn:
//   - install: the installer into a fresh machine root, against `msiextract -C` into a
//     fresh folder followed by a `cp` of the package (the files unpacked into their
//     folders, and the package kept);
//   - repair: every second file deleted from both, then the installer's repair
//     (REINSTALL=ALL) against `msiextract` + `cp` again over the same folder;
//   - removal: the installer's (REMOVE=ALL) against `rm -r` of the unpacked files.
// Each side runs as a process of its own, with everything written before synced first.
// Prints for each package and step each side's median and best time with the machine's
// load, the installer against the peer (goal at most 2 at every size), the installer's
// peak resident memory and processor time (user + system, which the machine's load moves
// less than the wall time), the time from its start to its first progress message and to the
// first that moves the bar and, with --opens, the files and folders it opens per file of
// the package (an extra run under `strace -f -c`, not timed; goal at most 3); from each
// size to the next, each side's growth per ten times the files (goal for the installer
// at most 11: it grows with the files, not with their square) and of the installer's
// peak memory against that of the files. The package's open by the database library
// grows much faster than the files, for the installer and msiextract alike (it sorts
// the package's strings one at a time): it is timed alone in each round, in a child
// that only opens the package, and the installer's growth is also given without it.
// It exits 1 only when a side fails or leaves the wrong files, never because of a
// figure. Only the packages measured are built:
// the largest takes some minutes (wixl and msibuild each add a table's rows in a time
// that grows with the rows before it); with --packages they are kept in that folder,
// and taken from there by the next run that names it. Run by hand on an otherwise idle machine, pinned to two cores
// (Release build):
//   taskset -c 2,3 bench_installer_small_files [--rounds N] [--sizes 3000,30000,100000]
//       [--opens] [--shortcuts yes|no|both] [--packages FOLDER]
#include "bench/installer/installer_child.h"
#include "bench/installer/small_files_packages.h"
#include "bench/support/machine_load.h"
#include "bench/support/median.h"
#include "platform/installer/msi_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QStringList>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

enum class Step { Install, Repair, Removal };
constexpr Step Steps[] = {Step::Install, Step::Repair, Step::Removal};

const char* stepName(Step step)
{
    return step == Step::Install ? "install" : step == Step::Repair ? "repair (half the files missing)" : "removal";
}

const char* peerName(Step step)
{
    return step == Step::Removal ? "rm -r" : "msiextract + cp";
}

struct Options {
    std::vector<int> sizes{3000, 30000, 100000};
    int rounds = 3;
    bool opens = false;
    std::vector<bool> shortcuts{false, true};
    QString packages; // where the packages are kept between runs; none when empty
};

Options parseOptions(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--opens")) {
            options.opens = true;
        } else if (i + 1 < arguments.size() && arguments[i] == QLatin1String("--packages")) {
            options.packages = QDir(arguments[++i]).absolutePath();
        } else if (i + 1 < arguments.size() && arguments[i] == QLatin1String("--rounds")) {
            options.rounds = std::max(1, arguments[++i].toInt());
        } else if (i + 1 < arguments.size() && arguments[i] == QLatin1String("--shortcuts")) {
            const QString which = arguments[++i];
            options.shortcuts = which == QLatin1String("yes")  ? std::vector<bool>{true}
                                : which == QLatin1String("no") ? std::vector<bool>{false}
                                                               : std::vector<bool>{false, true};
        } else if (i + 1 < arguments.size() && arguments[i] == QLatin1String("--sizes")) {
            options.sizes.clear();
            for (const QString& size : arguments[++i].split(QLatin1Char(','), Qt::SkipEmptyParts))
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

// Deletes every second file below the folder (in the order of their names); how many.
int deleteHalf(const QString& folder)
{
    QStringList all;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        all.append(it.next());
    std::sort(all.begin(), all.end());
    int deleted = 0;
    for (qsizetype i = 0; i < all.size(); i += 2)
        deleted += QFile::remove(all[i]) ? 1 : 0;
    return deleted;
}

struct Figures {
    std::vector<double> peer, installer, installerMegabytes, installerProcessor;
    // The package's open alone (OpenAsChild) in the same round: wall and processor time.
    std::vector<double> open, openProcessor;
    // From the installer's start to its first progress message, and to the first that
    // moves the bar.
    std::vector<double> firstProgress, firstMove;
    double opensPerFile = -1;
};

struct Package {
    int files = 0;
    int folders = 0;
    bool shortcuts = false;
    QString path;
    Figures steps[3];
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

const char* layoutName(bool shortcuts)
{
    return shortcuts ? "one component per file, one shortcut per component" : "one component per file";
}

void printFigures(const std::vector<Package>& packages, bool shortcuts)
{
    using tarn::bench::median;
    std::printf("%s:\n", layoutName(shortcuts));
    for (const Step step : Steps) {
        const int s = int(step);
        const Package* before = nullptr;
        for (const Package& p : packages) {
            if (p.shortcuts != shortcuts)
                continue;
            const Figures& f = p.steps[s];
            std::printf("  %s, %d files in %d folders: %s median %.3f s, best %.3f s; installer median %.3f s, "
                        "best %.3f s; installer / (%s) of medians %.2f, of bests %.2f (goal <= 2); "
                        "installer's peak memory %.1f MB",
                        stepName(step), p.files, p.folders, peerName(step), median(f.peer), best(f.peer),
                        median(f.installer), best(f.installer), peerName(step), median(f.installer) / median(f.peer),
                        best(f.installer) / best(f.peer), highest(f.installerMegabytes));
            std::printf("; installer's processor time (user + system) median %.3f s", median(f.installerProcessor));
            if (f.opensPerFile >= 0)
                std::printf("; opens per file %.2f (goal <= 3)", f.opensPerFile);
            std::printf("; first progress after %.3f s, first move of the bar after %.3f s (medians)",
                        median(f.firstProgress), median(f.firstMove));
            std::printf("; the package's open alone median %.3f s", median(f.open));
            std::printf("\n");
            if (before) {
                const Figures& b = before->steps[s];
                const double files = double(p.files) / before->files;
                std::printf("  %s from %d to %d files (x%.2f): growth per 10x files: installer of medians %.2f, of "
                            "bests %.2f (goal <= 11), of its processor time %.2f; %s of medians %.2f, of bests %.2f "
                            "(for reading); installer's peak memory x%.2f (goal <= x%.2f, the files')\n",
                            stepName(step), before->files, p.files, files,
                            perTenfold(median(f.installer) / median(b.installer), before->files, p.files),
                            perTenfold(best(f.installer) / best(b.installer), before->files, p.files),
                            perTenfold(median(f.installerProcessor) / median(b.installerProcessor), before->files,
                                       p.files),
                            peerName(step),
                            perTenfold(median(f.peer) / median(b.peer), before->files, p.files),
                            perTenfold(best(f.peer) / best(b.peer), before->files, p.files),
                            highest(f.installerMegabytes) / highest(b.installerMegabytes), files);
                const auto without = [](const std::vector<double>& all, const std::vector<double>& open) {
                    return std::max(median(all) - median(open), 1e-3);
                };
                std::printf("  %s from %d to %d files: the package's open alone grows %.2f per 10x; the installer "
                            "without it: growth per 10x of medians %.2f, of its processor time %.2f\n",
                            stepName(step), before->files, p.files,
                            perTenfold(median(f.open) / median(b.open), before->files, p.files),
                            perTenfold(without(f.installer, f.open) / without(b.installer, b.open), before->files,
                                       p.files),
                            perTenfold(without(f.installerProcessor, f.openProcessor)
                                           / without(b.installerProcessor, b.openProcessor),
                                       before->files, p.files));
            }
            before = &p;
        }
    }
}

QString propertyOf(Step step)
{
    return step == Step::Install  ? QString()
           : step == Step::Repair ? QStringLiteral("REINSTALL=ALL")
                                  : QStringLiteral("REMOVE=ALL");
}

// The calls to open files and folders that the installer's step makes, counted by
// strace in a run of its own; -1 when strace cannot count them.
double countOpens(const QString& self, const QString& package, Step step, const QString& root, const QString& work)
{
    const QString counts = work + QStringLiteral("/opens.txt");
    QFile::remove(counts);
    QStringList command = {QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-c"),
                           QStringLiteral("-e"), QStringLiteral("trace=open,openat,openat2"),
                           QStringLiteral("-o"), counts, self, QStringLiteral("--install"), package};
    if (const QString property = propertyOf(step); !property.isEmpty())
        command.append(property);
    if (tarn::bench::RunChild(command, QFile::encodeName(root)).seconds < 0)
        return -1;
    QFile file(counts);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The summary's lines: "% time seconds usecs/call calls errors syscall"; the total last.
    double total = -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 4 && fields.last() == "total")
            total = fields[3].toDouble();
    }
    return total;
}

// The child's work for the package's open alone: the database library opens it as the
// installer does, and lets it go; 0 on success.
int OpenAsChild(const QString& package)
{
    QString why;
    if (!tarn::installer::Database::open(package, tarn::installer::Database::Mode::ReadOnly, &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() >= 3 && arguments[1] == QLatin1String("--install"))
        return tarn::bench::InstallAsChild(arguments[2], arguments.value(3));
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--open-package"))
        return OpenAsChild(arguments[2]);
    if (arguments.size() == 6 && arguments[1] == QLatin1String("--build-packages")) {
        const int files = std::max(1, arguments[3].toInt());
        return tarn::bench::BuildSmallFilesPackages(arguments[2], files, foldersFor(files), arguments[4], arguments[5])
                   ? 0
                   : 1;
    }

    const Options options = parseOptions(arguments);
    QTemporaryDir work;
    // The shortcuts' desktop entries are exported to the desktop's folders: these.
    qputenv("XDG_DATA_HOME", QFile::encodeName(work.filePath(QStringLiteral("desktop-home"))));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(work.filePath(QStringLiteral("desktop-system"))));
    std::vector<Package> packages;
    const QString self = QCoreApplication::applicationFilePath();
    for (const int files : options.sizes) {
        const int folders = foldersFor(files);
        const QString name = QStringLiteral("package-%1").arg(files);
        const QString folder = options.packages.isEmpty() ? work.filePath(name) : options.packages + QLatin1Char('/') + name;
        const QString plain = folder + QStringLiteral("/per-file.msi");
        const QString withShortcuts = folder + QStringLiteral("/per-file-shortcuts.msi");
        // Only the packages the run measures are built, and those kept are taken.
        const auto toBuild = [&](bool shortcuts) {
            const QString& path = shortcuts ? withShortcuts : plain;
            const bool asked = std::find(options.shortcuts.begin(), options.shortcuts.end(), shortcuts)
                               != options.shortcuts.end();
            return asked && (options.packages.isEmpty() || !QFile::exists(path)) ? path : QString();
        };
        const QString buildPlain = toBuild(false), buildWithShortcuts = toBuild(true);
        const bool kept = buildPlain.isEmpty() && buildWithShortcuts.isEmpty();
        if (kept)
            std::printf("taking the packages of %d files in %d folders from %s\n", files, folders, qPrintable(folder));
        else
            std::printf("building the packages of %d files in %d folders (wixl)\n", files, folders);
        std::fflush(stdout);
        // In a process of its own: a child of this one counts the memory this one holds
        // when it starts in its own peak, and building the largest packages takes much.
        if (!kept
            && tarn::bench::RunChild({self, QStringLiteral("--build-packages"), folder, QString::number(files),
                                      buildPlain, buildWithShortcuts})
                       .seconds
                   < 0) {
            std::fprintf(stderr, "cannot build the packages of %d files\n", files);
            return 1;
        }
        for (const bool shortcuts : options.shortcuts)
            packages.push_back({files, folders, shortcuts, shortcuts ? withShortcuts : plain, {}});
    }
    const QString root = work.filePath(QStringLiteral("machine"));
    const QString extracted = work.filePath(QStringLiteral("extracted"));
    const QString packageCopy = work.filePath(QStringLiteral("copy.msi"));
    const QString firstProgressFile = work.filePath(QStringLiteral("first-progress.txt"));
    const QString installed = root + QStringLiteral("/drive_c/Program Files/Small files");
    const auto fresh = [](const QString& folder) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        sync();
    };
    const auto peerExtract = [&](const Package& p) {
        QFile::remove(packageCopy);
        sync();
        const tarn::bench::ChildFigures extract =
            tarn::bench::RunChild({QStringLiteral("msiextract"), QStringLiteral("-C"), extracted, p.path});
        const tarn::bench::ChildFigures copy =
            tarn::bench::RunChild({QStringLiteral("cp"), QStringLiteral("--"), p.path, packageCopy});
        return extract.seconds < 0 || copy.seconds < 0 ? -1.0 : extract.seconds + copy.seconds;
    };
    std::printf("load at the start: %s\n", tarn::bench::machineLoad().constData());
    for (int round = 0; round < options.rounds; ++round) {
        for (Package& p : packages) {
            double peer[3] = {};
            tarn::bench::ChildFigures run[3], opened[3];
            int left[3] = {}, peerLeft[3] = {};
            tarn::bench::FirstProgress first[3];
            fresh(extracted);
            fresh(root);
            for (const Step step : Steps) {
                const int s = int(step);
                if (step == Step::Repair) {
                    deleteHalf(extracted);
                    deleteHalf(installed);
                    sync();
                }
                if (step == Step::Removal) {
                    sync();
                    const tarn::bench::ChildFigures removal =
                        tarn::bench::RunChild({QStringLiteral("rm"), QStringLiteral("-r"), QStringLiteral("--"), extracted});
                    peer[s] = removal.seconds;
                } else {
                    peer[s] = peerExtract(p);
                }
                peerLeft[s] = filesBelow(extracted);
                sync();
                opened[s] = tarn::bench::RunChild({self, QStringLiteral("--open-package"), p.path},
                                                  QFile::encodeName(root));
                QStringList command = {self, QStringLiteral("--install"), p.path};
                if (const QString property = propertyOf(step); !property.isEmpty())
                    command.append(property);
                QFile::remove(firstProgressFile);
                qputenv(tarn::bench::FirstProgressFileVariable, QFile::encodeName(firstProgressFile));
                run[s] = tarn::bench::RunChild(command, QFile::encodeName(root));
                qunsetenv(tarn::bench::FirstProgressFileVariable);
                first[s] = tarn::bench::FirstProgressOf(firstProgressFile);
                left[s] = filesBelow(installed);
            }
            const bool right = left[0] == p.files && left[1] == p.files && left[2] == 0 && peerLeft[0] == p.files
                               && peerLeft[1] == p.files && peerLeft[2] == 0;
            const auto failed = [](const tarn::bench::ChildFigures& r) { return r.seconds < 0; };
            if (!right || std::any_of(std::begin(run), std::end(run), failed)
                || std::any_of(std::begin(opened), std::end(opened), failed)
                || std::any_of(std::begin(peer), std::end(peer), [](double t) { return t < 0; })) {
                std::fprintf(stderr,
                             "round %d, %d files, %s failed: installer %.3f s / %.3f s / %.3f s leaving %d / %d / %d "
                             "files, peer %.3f s / %.3f s / %.3f s leaving %d / %d / %d files\n",
                             round + 1, p.files, layoutName(p.shortcuts), run[0].seconds, run[1].seconds,
                             run[2].seconds, left[0], left[1], left[2], peer[0], peer[1], peer[2], peerLeft[0],
                             peerLeft[1], peerLeft[2]);
                return 1;
            }
            for (const Step step : Steps) {
                const int s = int(step);
                p.steps[s].peer.push_back(peer[s]);
                p.steps[s].installer.push_back(run[s].seconds);
                p.steps[s].installerMegabytes.push_back(run[s].peakMegabytes);
                p.steps[s].installerProcessor.push_back(run[s].processorSeconds);
                p.steps[s].open.push_back(opened[s].seconds);
                p.steps[s].openProcessor.push_back(opened[s].processorSeconds);
                p.steps[s].firstProgress.push_back(first[s].message);
                p.steps[s].firstMove.push_back(first[s].move);
            }
            std::printf("round %d, %d files in %d folders, %s: install %.3f s (%.1f MB) against %.3f s, repair %.3f s "
                        "(%.1f MB) against %.3f s, removal %.3f s (%.1f MB, first move of the bar after %.3f s) "
                        "against %.3f s; load %s\n",
                        round + 1, p.files, p.folders, layoutName(p.shortcuts), run[0].seconds, run[0].peakMegabytes,
                        peer[0], run[1].seconds, run[1].peakMegabytes, peer[1], run[2].seconds, run[2].peakMegabytes,
                        first[2].move, peer[2], tarn::bench::machineLoad().constData());
            std::fflush(stdout);
        }
    }
    if (options.opens) {
        for (Package& p : packages) {
            fresh(root);
            for (const Step step : Steps) {
                if (step == Step::Repair)
                    deleteHalf(installed);
                const double opens = countOpens(self, p.path, step, root, work.path());
                p.steps[int(step)].opensPerFile = opens < 0 ? -1 : opens / p.files;
            }
        }
        fresh(root);
    }
    std::printf("%d rounds\n", options.rounds);
    for (const bool shortcuts : options.shortcuts)
        printFigures(packages, shortcuts);
    std::printf("load at the end: %s\n", tarn::bench::machineLoad().constData());
    std::fflush(stdout); // before the work folder's many files are removed
    return 0;
}
