// The setup program's progress bar over a real installer run: the installer's message
// records go through the setup's progress handler, and at every record the bar's share
// is set beside the share of the run's files already placed (or taken away), and of the
// old files kept for the roll-back already deleted once the run is kept. An install, a
// repair, a change of features and a removal each move the bar with their files, not
// all at once before or after them.
#include "platform/installer/installer.h"
#include "platform/paths/paths.h"
#include "setup/installer/progress_handler.h"
#include "tests/platform/installer/package_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

namespace tarn::setup {
namespace {

constexpr int kFilesPerFeature = 40;

// Two features of small files, each in a folder of its own.
QString buildTwoFeaturePackage(const QString& folder)
{
    QByteArray wxs = R"(<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="{6B2F1D5C-3C7F-4D6A-8D9F-1A5E4C3B8F62}" Name="Bar" Language="1033" Version="1.0.0"
           Manufacturer="Bar" UpgradeCode="{6B2F1D5C-3C7F-4D6A-8D9F-1A5E4C3B8F63}">
    <Package InstallerVersion="200" Compressed="yes"/>
    <Media Id="1" Cabinet="bar.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFilesFolder">
        <Directory Id="INSTALLDIR" Name="Bar">
)";
    for (const char* feature : {"Main", "Extra"}) {
        const QByteArray name(feature);
        wxs += "          <Directory Id=\"D" + name + "\" Name=\"" + name + "\">\n";
        wxs += "            <Component Id=\"C" + name + "\" Guid=\"*\">\n";
        for (int i = 0; i < kFilesPerFeature; ++i) {
            const QByteArray file = name + QByteArray::number(i);
            QFile source(folder + QStringLiteral("/") + QString::fromLatin1(file));
            if (!source.open(QIODevice::WriteOnly) || source.write("a small file of " + file + "\n") <= 0)
                return {};
            wxs += "              <File Id=\"F" + file + "\" Name=\"" + file + ".txt\" Source=\"" + file + "\""
                   + (i == 0 ? " KeyPath=\"yes\"" : "") + "/>\n";
        }
        wxs += "            </Component>\n          </Directory>\n";
    }
    wxs += R"(        </Directory>
      </Directory>
    </Directory>
    <Feature Id="Main" Level="1"><ComponentRef Id="CMain"/></Feature>
    <Feature Id="Extra" Level="1"><ComponentRef Id="CExtra"/></Feature>
  </Product>
</Wix>
)";
    QFile out(folder + QStringLiteral("/bar.wxs"));
    if (!out.open(QIODevice::WriteOnly) || out.write(wxs) != wxs.size())
        return {};
    out.close();
    QProcess wixl;
    wixl.setWorkingDirectory(folder);
    wixl.start(QStringLiteral("wixl"), {QStringLiteral("-o"), QStringLiteral("bar.msi"), QStringLiteral("bar.wxs")});
    if (!wixl.waitForFinished(120000) || wixl.exitCode() != 0) {
        ADD_FAILURE() << "wixl failed: " << wixl.readAllStandardError().toStdString();
        return {};
    }
    return folder + QStringLiteral("/bar.msi");
}

// Each file of the product by its path: its inode, 0 when it is not there.
using FileState = QMap<QString, ino_t>;

FileState stateOf(const QStringList& paths)
{
    FileState state;
    for (const QString& path : paths) {
        struct stat st {};
        state.insert(path, ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0);
    }
    return state;
}

// The files a run keeps for its roll-back (the old files it replaced or took away), in
// its journal folder in the machine root, under plain numbers.
int keptFiles()
{
    int kept = 0;
    const QDir root(paths::machineRoot());
    for (const QString& journal : root.entryList({QStringLiteral(".installer-rollback-*")}, QDir::Dirs | QDir::Hidden))
        for (const QString& name : QDir(root.filePath(journal)).entryList(QDir::Files | QDir::Hidden)) {
            bool number = false;
            name.toInt(&number);
            kept += number ? 1 : 0;
        }
    return kept;
}

struct Sample {
    double bar = 0;   // the bar's share
    double files = 0; // the share of the run's work on files done
};

// What the bar did before it started again for the run's own work: how often it moved,
// and how many files had changed by then.
struct Preparation {
    int moves = 0;
    int changed = 0;
};

// Runs the installer with the setup's progress handler; at every record of the bar's last
// run from empty to full (the run's own work), the bar's share and the share of the
// run's work on files done: of `changing` (the files the run places anew or takes away),
// those that have changed from `before`, and of the files it kept for the roll-back,
// those it has deleted once it was kept. What the bar did before is `preparation`.
std::vector<Sample> runWatched(installer::Installer& installer, const QString& package,
                               const installer::PropertyList& properties, const QStringList& changing,
                               unsigned* code, Preparation* preparation)
{
    const FileState before = stateOf(changing);
    InstallerProgressHandler handler;
    handler.silent = true;
    struct Seen {
        double bar;
        int changed, kept, keptMost;
    };
    std::vector<Seen> seen;
    int keptMost = 0;
    installer.setExternalUi(
        [&](unsigned type, const QString& text) {
            const int answer = handler.handle(
                type, text, [](const QString&, const QString&, unsigned) { return 1; },
                [](const QString&, qint64, qint64, qint64) { return true; });
            if (handler.total > 0 && (type & 0xFF000000u) == installer::message::Progress) {
                const FileState now = stateOf(changing);
                int changed = 0;
                for (auto it = now.cbegin(); it != now.cend(); ++it)
                    changed += it.value() != before.value(it.key()) ? 1 : 0;
                if (text.startsWith(QLatin1String("1: 0 ")) && !seen.empty()) { // the bar starts again
                    *preparation = {preparation->moves + int(seen.size()), changed};
                    seen.clear();
                    keptMost = 0;
                }
                const int kept = keptFiles();
                keptMost = std::max(keptMost, kept);
                seen.push_back({double(handler.position - handler.minimum) / double(handler.total - handler.minimum),
                                changed, kept, keptMost});
            }
            return answer;
        },
        0x7FDF);
    *code = installer.installProduct(package, properties);
    std::vector<Sample> samples;
    for (const Seen& s : seen)
        samples.push_back({s.bar, double(s.changed + s.keptMost - s.kept) / double(changing.size() + keptMost)});
    return samples;
}

QStringList featureFiles(const char* feature)
{
    QStringList out;
    for (int i = 0; i < kFilesPerFeature; ++i)
        out << paths::toNative(QStringLiteral("C:\\Program Files\\Bar\\%1\\%1%2.txt").arg(QLatin1String(feature)).arg(i));
    return out;
}

class InstallerBar : public installer::testing::MachineRootFixture {};

TEST_F(InstallerBar, FollowsTheFilesAtInstallRepairChangeAndRemoval)
{
    const QString package = buildTwoFeaturePackage(work.path());
    ASSERT_FALSE(package.isEmpty());
    const QStringList main = featureFiles("Main");
    const QStringList extra = featureFiles("Extra");
    struct Run {
        const char* what;
        installer::PropertyList properties;
        QStringList changing;
    };
    // A repair that puts back every file ("a") places every file anew, a change that
    // drops a feature takes its files away and (with "a" too) places those of the feature
    // kept anew, a removal takes all away. (Without "a" the files that hold the package's
    // bytes are not copied again.)
    const Run runs[] = {
        {"install", {{QStringLiteral("ADDLOCAL"), QStringLiteral("ALL")}}, main + extra},
        {"repair",
         {{QStringLiteral("REINSTALL"), QStringLiteral("ALL")}, {QStringLiteral("REINSTALLMODE"), QStringLiteral("vamus")}},
         main + extra},
        {"change",
         {{QStringLiteral("REMOVE"), QStringLiteral("Extra")}, {QStringLiteral("REINSTALLMODE"), QStringLiteral("amus")}},
         main + extra},
        {"removal", {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}, main},
    };
    installer::Installer installer;
    for (const Run& run : runs) {
        unsigned code = 0;
        Preparation preparation;
        const std::vector<Sample> samples =
            runWatched(installer, package, run.properties, run.changing, &code, &preparation);
        ASSERT_EQ(code, installer::result::Success) << run.what;
        // A repair, change or removal first walks the product's record of its files (of
        // tens of thousands for some products): the bar moves through that walk, in
        // steps, before any file is touched, and then starts again for the work.
        if (run.what != std::string("install")) {
            EXPECT_GE(preparation.moves, kFilesPerFeature) << run.what;
            EXPECT_EQ(preparation.changed, 0) << run.what;
        }
        ASSERT_FALSE(samples.empty()) << run.what;
        EXPECT_DOUBLE_EQ(samples.back().bar, 1.0) << run.what << ": the bar ends full";
        EXPECT_DOUBLE_EQ(samples.back().files, 1.0) << run.what;
        // The bar never runs ahead of the files nor lags behind them by more than a few
        // files' worth (the unpacking and the registry have their small shares too). The
        // kept files are deleted by several threads at once, which go on while a record
        // is looked at here: a record is judged against the files seen at it for running
        // ahead, and against those seen at the record before it for lagging behind.
        double ahead = 0, behind = 0, filesAtRecordBefore = 0;
        int steps = 0;
        for (const Sample& s : samples) {
            ahead = std::max(ahead, s.bar - s.files);
            behind = std::max(behind, filesAtRecordBefore - s.bar);
            filesAtRecordBefore = s.files;
            steps += s.bar > 0.05 && s.bar < 0.95 ? 1 : 0;
        }
        EXPECT_LE(ahead, 0.1) << run.what;
        EXPECT_LE(behind, 0.1) << run.what;
        EXPECT_GE(steps, kFilesPerFeature / 2) << run.what << ": the bar moves in steps, not at once";
    }
    for (const QString& file : main + extra)
        EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
}

} // namespace
} // namespace tarn::setup
