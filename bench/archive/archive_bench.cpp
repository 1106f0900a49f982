// Extraction speed of the archive library against bsdtar (and 7zz for 7z) on the
// same archives, and what the library's zip check costs.
//
// Three sets of files are generated (the same bytes every run) in a temporary
// folder: "mixed", 12,855 files of mixed sizes (a few hundred bytes to a few
// mebibytes, text-like and incompressible) over some 500 folders, about 198 MB in
// all, where the work per file counts; "large", 8 files of 25 MB, where the
// decompression counts; and "small", 3,000 files of a few hundred bytes to a few
// kilobytes in 30 folders, where the work per entry counts most. Each set is packed
// as the usual tools pack it: zip by bsdtar, 7z by 7zz (LZMA2) when installed, else
// by bsdtar; both store an entry for the packed folder itself ("./"). Each archive is
// then extracted in rounds by bsdtar, by 7zz, by the setup program's routine
// (listing, then extraction: what "Extract 7Zip Archive" runs) and by the library's
// C call, in a turning order so no tool always comes first; each time counts until
// the files are on disk (syncfs of the target's file system, so what other programs
// on a shared machine leave to write elsewhere is not charged to it). A zip is also extracted, in the same rounds, by the
// C call of a copy of the library built without its zip check (the same sources, the
// check replaced by one that finds nothing), loaded beside the library. It prints
// each tool's throughput (best and median), its ratio to bsdtar's, the library's
// time with the check against without it, and the machine's load before and after.
// Goals: at least 0.95 for the library, 0.90 for the routine; the check at most
// 1.05 times the extraction without it. Run by hand, pinned to two cores, once on
// disk and once on tmpfs:
//   taskset -c 6,7 vaq_archive_bench [--set mixed|large|small|all] [--format zip|7z|all]
//       [--rounds N] [--where FOLDER]
#include "platform/archive/archive_library.h"
#include "platform/archive/archive_wrapper.h"
#include "bench/support/machine_load.h"
#include "bench/support/median.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

struct Options {
    QString set = "all";
    QString format = "all";
    int rounds = 5;
    QString where; // the temporary folder's parent; empty: the system's
};

Options parseOptions(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& name = arguments[i];
        const QString& value = arguments[i + 1];
        if (name == "--set")
            options.set = value;
        else if (name == "--format")
            options.format = value;
        else if (name == "--rounds")
            options.rounds = std::max(1, value.toInt());
        else if (name == "--where")
            options.where = value;
    }
    return options;
}

// Text-like data: words from a small vocabulary, so the archive compresses about
// as well as program files and documents do, and decompression has real work.
QByteArray textContent(std::mt19937& random, qint64 size)
{
    static const char* const words[] = { "setup", "regulator", "voltage", "field", "gain", "alarm", "excitation",
        "generator", "0x1F", "3.1415", "\r\n", "{", "}", "==", "value", "metering", "PID", "limit" };
    std::uniform_int_distribution<size_t> pick(0, std::size(words) - 1);
    std::uniform_int_distribution<int> noise(0, 255);
    QByteArray content;
    content.reserve(size + 16);
    while (content.size() < size) {
        content.append(words[pick(random)]);
        content.append(static_cast<char>(noise(random) < 200 ? ' ' : noise(random)));
    }
    content.truncate(size);
    return content;
}

// Data that does not compress, as images and packed binaries.
QByteArray noiseContent(std::mt19937& random, qint64 size)
{
    QByteArray content(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        content[i] = static_cast<char>(random() & 0xFF);
    return content;
}

struct GeneratedFile {
    QString name;
    qint64 size = 0;
    bool compressible = true;
};

// 12,855 files, about 198 MB: most of a few kilobytes, some of a few mebibytes, one
// in five incompressible, 25 to a folder, 16 folders to a parent.
std::vector<GeneratedFile> mixedSet()
{
    constexpr int kFiles = 12'855;
    constexpr double kTotal = 198.0 * 1000 * 1000;
    std::mt19937 random(20261214);
    std::lognormal_distribution<double> spread(8.5, 1.6);
    std::vector<double> raw(kFiles);
    double sum = 0;
    for (double& size : raw) {
        size = std::min(spread(random), 8.0 * 1024 * 1024);
        sum += size;
    }
    static const char* const extensions[] = { ".dll", ".txt", ".xml", ".png", ".ini", ".htm" };
    std::vector<GeneratedFile> files(kFiles);
    for (int i = 0; i < kFiles; ++i) {
        GeneratedFile& file = files[static_cast<size_t>(i)];
        file.size = std::max<qint64>(1, static_cast<qint64>(raw[static_cast<size_t>(i)] * kTotal / sum));
        file.compressible = i % 5 != 3;
        file.name = QString("app/d%1/s%2/file%3%4").arg(i / 400).arg((i / 25) % 16).arg(i).arg(
            extensions[i % std::size(extensions)]);
    }
    return files;
}

// 3,000 text files of 200 bytes to 4 kB, 100 to a folder.
std::vector<GeneratedFile> smallSet()
{
    std::mt19937 random(3000);
    std::uniform_int_distribution<qint64> size(200, 4000);
    std::vector<GeneratedFile> files;
    for (int i = 0; i < 3000; ++i)
        files.push_back({ QString("small/d%1/file%2.txt").arg(i / 100).arg(i), size(random), true });
    return files;
}

std::vector<GeneratedFile> largeSet()
{
    std::vector<GeneratedFile> files;
    for (int i = 0; i < 8; ++i)
        files.push_back({ QString("media/part%1.dat").arg(i), 25 * 1000 * 1000, true });
    return files;
}

// Writes the files below folder; their bytes, in MB.
double generate(const QString& folder, const std::vector<GeneratedFile>& files)
{
    std::mt19937 random(1700);
    qint64 total = 0;
    for (const GeneratedFile& file : files) {
        const QString path = folder + "/" + file.name;
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        const QByteArray content
            = file.compressible ? textContent(random, file.size) : noiseContent(random, file.size);
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return -1;
        }
        total += file.size;
    }
    return static_cast<double>(total) / 1e6;
}

// Runs a tool quietly; true when it exits with 0.
bool runTool(const QString& program, const QStringList& arguments, const QString& workingFolder = {})
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
        return false;
    }
    return true;
}

struct Contender {
    QString name;
    std::function<bool(const QString& archive, const QString& target)> extract;
    std::vector<double> seconds;
};

// Extracts the archive with each contender in rounds and prints the figures.
bool measure(const QString& title, const QString& archive, double megabytes, std::vector<Contender>& contenders,
    int rounds, const QString& work)
{
    std::printf("\n%s: archive %.1f MB, %.1f MB unpacked; load %s\n", qPrintable(title),
        static_cast<double>(QFileInfo(archive).size()) / 1e6, megabytes, tarn::bench::machineLoad().constData());
    const QString target = work + "/out";
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d:", round + 1);
        for (size_t turn = 0; turn < contenders.size(); ++turn) {
            Contender& contender = contenders[(turn + static_cast<size_t>(round)) % contenders.size()];
            QDir(target).removeRecursively();
            QDir().mkpath(target);
            // Flush what the previous run left to write, so it is not charged to this one.
            const int targetFileSystem = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (targetFileSystem < 0) {
                std::fprintf(stderr, "cannot open %s\n", qPrintable(target));
                return false;
            }
            ::syncfs(targetFileSystem);
            QElapsedTimer timer;
            timer.start();
            const bool extracted = contender.extract(archive, target);
            ::syncfs(targetFileSystem);
            const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
            ::close(targetFileSystem);
            if (!extracted)
                return false;
            contender.seconds.push_back(seconds);
            std::printf("  %s %.3f s", qPrintable(contender.name), contender.seconds.back());
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    QDir(target).removeRecursively();

    const double bestReference = *std::min_element(contenders[0].seconds.begin(), contenders[0].seconds.end());
    const double medianReference = tarn::bench::median(contenders[0].seconds);
    std::printf("%-34s %10s %10s %12s %12s\n", "", "best MB/s", "median", "ratio best", "ratio median");
    for (const Contender& contender : contenders) {
        const double best = *std::min_element(contender.seconds.begin(), contender.seconds.end());
        const double middle = tarn::bench::median(contender.seconds);
        std::printf("%-34s %10.1f %10.1f %12.2f %12.2f\n", qPrintable(contender.name), megabytes / best,
            megabytes / middle, bestReference / best, medianReference / middle);
    }
    std::printf("load after: %s\n", tarn::bench::machineLoad().constData());
    std::fflush(stdout);
    return true;
}

const Contender* contenderNamed(const std::vector<Contender>& contenders, const QString& name)
{
    const auto found = std::find_if(contenders.begin(), contenders.end(), [&name](const Contender& c) { return c.name == name; });
    return found == contenders.end() ? nullptr : &*found;
}

// The library's time with its zip check against the copy without it: the medians, the
// bests, and the median of the rounds' own ratios (the two run one after the other in
// a round, so a round's ratio sees the same load on both sides).
void printCheckCost(const Contender& withCheck, const Contender& withoutCheck)
{
    const double bestWith = *std::min_element(withCheck.seconds.begin(), withCheck.seconds.end());
    const double bestWithout = *std::min_element(withoutCheck.seconds.begin(), withoutCheck.seconds.end());
    std::vector<double> roundRatios;
    for (size_t round = 0; round < withCheck.seconds.size() && round < withoutCheck.seconds.size(); ++round)
        roundRatios.push_back(withCheck.seconds[round] / withoutCheck.seconds[round]);
    std::printf("zip check: median %.3f s with, %.3f s without: %.3f times; best %.3f s against %.3f s: %.3f times;"
                " median of the rounds' ratios %.3f; goal at most 1.05\n",
        tarn::bench::median(withCheck.seconds), tarn::bench::median(withoutCheck.seconds),
        tarn::bench::median(withCheck.seconds) / tarn::bench::median(withoutCheck.seconds), bestWith, bestWithout,
        bestWith / bestWithout, tarn::bench::median(roundRatios));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app.arguments());
    const QString bsdtar = QStandardPaths::findExecutable("bsdtar");
    if (bsdtar.isEmpty()) {
        std::fprintf(stderr, "bsdtar not found (Debian package libarchive-tools)\n");
        return 2;
    }
    const QString sevenZip = QStandardPaths::findExecutable("7zz"); // Debian package 7zip; optional
    QTemporaryDir work(options.where.isEmpty() ? QDir::tempPath() + "/vaq_archive_bench-XXXXXX"
                                               : options.where + "/vaq_archive_bench-XXXXXX");
    if (!work.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 2;
    }
    std::printf("in %s; 7z packed by %s\n", qPrintable(work.path()), sevenZip.isEmpty() ? "bsdtar" : "7zz");

    const Contender bsdtarRun { "bsdtar",
        [&bsdtar](const QString& from, const QString& to) { return runTool(bsdtar, { "-x", "-f", from, "-C", to }); }, {} };
    const Contender sevenZipRun { "7zz",
        [&sevenZip](const QString& from, const QString& to) { return runTool(sevenZip, { "x", "-y", "-o" + to, from }); }, {} };
    const Contender routineRun { "ExtractArchiveFiles (command)",
        [](const QString& from, const QString& to) {
            QString error;
            const bool ok = tarn::archive::ExtractArchiveFiles(from, {}, to, true, true, error);
            if (!ok)
                std::fprintf(stderr, "ExtractArchiveFiles: %s\n", qPrintable(error));
            return ok;
        },
        {} };
    const Contender libraryRun { "ExtractArchive (library)",
        [](const QString& from, const QString& to) {
            const int32_t ok = ExtractArchive(QFile::encodeName(from).constData(), 1, QFile::encodeName(to).constData(),
                nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
            if (!ok)
                std::fprintf(stderr, "ExtractArchive: error %d\n", GetLastArchiveError(0));
            return ok != 0;
        },
        {} };

    // The library without its zip check, its own symbols first so its calls stay inside it.
    void* withoutCheck = ::dlopen(VAQ_WITHOUT_ZIP_CHECK, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    const auto extractWithoutCheck
        = withoutCheck ? reinterpret_cast<decltype(&ExtractArchive)>(::dlsym(withoutCheck, "ExtractArchive")) : nullptr;
    if (!extractWithoutCheck) {
        std::fprintf(stderr, "cannot load %s: %s\n", VAQ_WITHOUT_ZIP_CHECK, ::dlerror());
        return 2;
    }
    const Contender withoutCheckRun { "ExtractArchive without zip check",
        [extractWithoutCheck](const QString& from, const QString& to) {
            const int32_t ok = extractWithoutCheck(QFile::encodeName(from).constData(), 1, QFile::encodeName(to).constData(),
                nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
            if (!ok)
                std::fprintf(stderr, "ExtractArchive without zip check failed\n");
            return ok != 0;
        },
        {} };

    const std::pair<QString, std::vector<GeneratedFile>> sets[]
        = { { "mixed", mixedSet() }, { "large", largeSet() }, { "small", smallSet() } };
    for (const auto& [setName, files] : sets) {
        if (options.set != "all" && options.set != setName)
            continue;
        const QString source = work.filePath("src-" + setName);
        std::printf("generating %s ...\n", qPrintable(setName));
        std::fflush(stdout);
        const double megabytes = generate(source, files);
        if (megabytes < 0)
            return 2;
        for (const QString format : { "zip", "7z" }) {
            if (options.format != "all" && options.format != format)
                continue;
            const QString archive = work.filePath(setName + "." + format);
            const bool packed = format == "7z" && !sevenZip.isEmpty()
                ? runTool(sevenZip, { "a", "-t7z", "-mx=3", archive, "." }, source)
                : runTool(bsdtar, { "-C", source, "-c", "-f", archive, "--format", format == "zip" ? "zip" : "7zip", "." });
            if (!packed)
                return 2;
            std::vector<Contender> contenders { bsdtarRun };
            if (format == "7z" && !sevenZip.isEmpty())
                contenders.push_back(sevenZipRun);
            contenders.push_back(routineRun);
            contenders.push_back(libraryRun);
            if (format == "zip")
                contenders.push_back(withoutCheckRun);
            if (!measure(setName + " " + format, archive, megabytes, contenders, options.rounds, work.path()))
                return 1;
            if (format == "zip")
                printCheckCost(*contenderNamed(contenders, libraryRun.name), *contenderNamed(contenders, withoutCheckRun.name));
            QFile::remove(archive);
        }
        QDir(source).removeRecursively();
    }
    std::printf("\ngoals: ratio to bsdtar >= 0.95 for ExtractArchive, >= 0.90 for ExtractArchiveFiles; zip check <= 1.05\n");
    return 0;
}
