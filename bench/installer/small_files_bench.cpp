// Time of the installer for a package of many small files in nested folders, against
// `msiextract` of the same package followed by a `cp` of the package (the same work: the
// files unpacked into their folders, and the package kept), and how both grow with the
// package's size.
//
// Builds with wixl two packages of small files (some 200 bytes each) in a tree of nested
// folders (each folder holds three more; one component per folder): 3,000 files in 30
// folders and ten times as many in ten times as many folders. In every round the sides
// take turns on each package: `msiextract -C` into a fresh folder then `cp` of the
// package, and the installer layer into a fresh machine root on the same file system,
// each in a process of its own, with everything written before synced first. Prints each
// side's median and best time with the machine's load, the installer against the peer
// (goal at most 2 for the smaller package), and each side's growth from the smaller
// package to the larger (goal for the installer at most 11: it grows with the files, not
// with their square). It exits 1 only when a side fails or installs the wrong files,
// never because of a figure. Run by hand on an otherwise idle machine, pinned to two
// cores (Release build):
//   taskset -c 2,3 bench_installer_small_files [--rounds N] [--files N] [--folders N]
#include "bench/installer/installer_child.h"
#include "bench/support/machine_load.h"
#include "bench/support/median.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Options {
    int files = 3000;
    int folders = 30;
    int rounds = 3;
};

Options parseOptions(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        const int value = std::max(1, arguments[i + 1].toInt());
        if (arguments[i] == QLatin1String("--files"))
            options.files = value;
        else if (arguments[i] == QLatin1String("--folders"))
            options.folders = value;
        else if (arguments[i] == QLatin1String("--rounds"))
            options.rounds = value;
    }
    options.folders = std::min(options.folders, options.files);
    return options;
}

// A folder's Directory element with its component and files, and its three sub-folders.
void writeFolder(QByteArray& wxs, const QString& sources, int folder, int folders, int perFolder, int depth)
{
    const QByteArray indent(2 * depth, ' ');
    const QByteArray n = QByteArray::number(folder);
    wxs += indent + "<Directory Id=\"D" + n + "\" Name=\"folder" + n + "\">\n";
    wxs += indent + "  <Component Id=\"C" + n + "\" Guid=\"*\">\n";
    for (int k = 0; k < perFolder; ++k) {
        const QByteArray file = QByteArray::number(folder * perFolder + k);
        QFile source(sources + QStringLiteral("/f") + QString::fromLatin1(file));
        if (source.open(QIODevice::WriteOnly))
            source.write(QByteArray("small file " + file + "\n").repeated(16));
        wxs += indent + "    <File Id=\"F" + file + "\" Name=\"file" + file + ".txt\" Source=\"src/f" + file + "\""
               + (k == 0 ? " KeyPath=\"yes\"" : "") + "/>\n";
    }
    wxs += indent + "  </Component>\n";
    for (int child = 3 * folder + 1; child <= 3 * folder + 3 && child < folders; ++child)
        writeFolder(wxs, sources, child, folders, perFolder, depth + 1);
    wxs += indent + "</Directory>\n";
}

bool buildPackage(const QString& folder, int files, int folders, const QString& package)
{
    const QString sources = folder + QStringLiteral("/src");
    if (!QDir().mkpath(sources))
        return false;
    const int perFolder = files / folders;
    QByteArray wxs = R"(<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="Small files" Language="1033" Version="1.0.0" Manufacturer="Bench"
           UpgradeCode="{35B0E1A2-0000-4000-8000-000000000062}">
    <Package InstallerVersion="200" Compressed="yes"/>
    <Media Id="1" Cabinet="small.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFilesFolder">
        <Directory Id="INSTALLDIR" Name="Small files">
)";
    writeFolder(wxs, sources, 0, folders, perFolder, 5);
    wxs += "        </Directory>\n      </Directory>\n    </Directory>\n    <Feature Id=\"Main\" Level=\"1\">";
    for (int i = 0; i < folders; ++i)
        wxs += "<ComponentRef Id=\"C" + QByteArray::number(i) + "\"/>";
    wxs += "</Feature>\n  </Product>\n</Wix>\n";
    QFile out(folder + QStringLiteral("/small.wxs"));
    if (!out.open(QIODevice::WriteOnly) || out.write(wxs) != wxs.size())
        return false;
    out.close();
    QProcess wixl;
    wixl.setWorkingDirectory(folder);
    wixl.start(QStringLiteral("wixl"), {QStringLiteral("-o"), package, out.fileName()});
    return wixl.waitForFinished(-1) && wixl.exitStatus() == QProcess::NormalExit && wixl.exitCode() == 0;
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
    QString path;
    std::vector<double> peer, installer;
};

double best(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() >= 3 && arguments[1] == QLatin1String("--install"))
        return tarn::bench::InstallAsChild(arguments[2], arguments.value(3));

    const Options options = parseOptions(arguments);
    QTemporaryDir work;
    std::vector<Package> packages{{options.files, options.folders, {}, {}, {}},
                                  {options.files * 10, options.folders * 10, {}, {}, {}}};
    for (Package& p : packages) {
        const QString folder = work.filePath(QStringLiteral("package-%1").arg(p.files));
        p.path = folder + QStringLiteral("/small.msi");
        std::printf("building the package of %d files in %d folders with wixl\n", p.files, p.folders);
        std::fflush(stdout);
        if (!buildPackage(folder, p.files, p.folders, p.path)) {
            std::fprintf(stderr, "cannot build the package of %d files\n", p.files);
            return 1;
        }
    }
    const QString self = QCoreApplication::applicationFilePath();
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
            fresh(root);
            const tarn::bench::ChildFigures install =
                tarn::bench::RunChild({self, QStringLiteral("--install"), p.path}, QFile::encodeName(root));
            const int installedFiles = filesBelow(installed);
            if (extract.seconds < 0 || copy.seconds < 0 || install.seconds < 0 || extractedFiles != p.files
                || installedFiles != p.files) {
                std::fprintf(stderr,
                             "round %d, %d files failed (msiextract %.3f s, %d files; cp %.3f s; installer %.3f s, "
                             "%d files)\n",
                             round + 1, p.files, extract.seconds, extractedFiles, copy.seconds, install.seconds,
                             installedFiles);
                return 1;
            }
            p.peer.push_back(extract.seconds + copy.seconds);
            p.installer.push_back(install.seconds);
            std::printf("round %d, %d files in %d folders: msiextract + cp %.3f s, installer %.3f s; load %s\n",
                        round + 1, p.files, p.folders, p.peer.back(), p.installer.back(),
                        tarn::bench::machineLoad().constData());
            std::fflush(stdout);
        }
    }
    using tarn::bench::median;
    std::printf("%d rounds\n", options.rounds);
    for (const Package& p : packages) {
        std::printf("%d files in %d folders: msiextract + cp median %.3f s, best %.3f s; installer median %.3f s, "
                    "best %.3f s\n",
                    p.files, p.folders, median(p.peer), best(p.peer), median(p.installer), best(p.installer));
        std::printf("  installer / (msiextract + cp): of medians %.2f, of bests %.2f (goal %s)\n",
                    median(p.installer) / median(p.peer), best(p.installer) / best(p.peer),
                    &p == &packages.front() ? "<= 2" : "none, for reading");
    }
    const Package& small = packages.front();
    const Package& large = packages.back();
    std::printf("growth from %d to %d files: installer of medians %.2f, of bests %.2f (goal <= 11); "
                "msiextract + cp of medians %.2f, of bests %.2f (for reading)\n",
                small.files, large.files, median(large.installer) / median(small.installer),
                best(large.installer) / best(small.installer), median(large.peer) / median(small.peer),
                best(large.peer) / best(small.peer));
    std::printf("load at the end: %s\n", tarn::bench::machineLoad().constData());
    std::fflush(stdout); // before the work folder's many files are removed
    return 0;
}
