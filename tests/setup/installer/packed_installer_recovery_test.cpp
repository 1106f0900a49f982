// A setup run killed while its installer ran, after the product was registered: the
// next setup run sees the machine as the dead run found it, so a silent run on media
// without the setup's source marker installs the product instead of asking for the
// sources of a product that was never installed.
#include "platform/installer/installer.h"
#include "platform/paths/paths.h"
#include "setup/shell/instance_data.h"
#include "tests/platform/installer/package_fixture.h"
#include "tests/setup/files/packed_run.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace tarn::setup::testing;

namespace {

const QString kDemoProduct = QStringLiteral("{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E11}");
const QString kDemoRevision = QStringLiteral("{0B0B0B0B-1111-4222-8333-944455556666}");

QString demoHeader()
{
    return QStringLiteral("product-code: %1\nrevision-code: %2\ntitle: Demo Product\npublisher: Demo Maker\n")
        .arg(kDemoProduct, kDemoRevision);
}

// Runs the installer on the package in a process of its own, killed at the first
// message that holds `text`; true when it died by the kill.
bool installKilledAt(const QString& package, const QString& text)
{
    QProcess runner;
    runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    runner.start(QStringLiteral(TARN_INSTALLER_RUNNER), {package, text, QStringLiteral("1"), QStringLiteral("ADDLOCAL=ALL")});
    return runner.waitForFinished(120000) && runner.exitStatus() == QProcess::CrashExit;
}

QStringList journalFolders(const QString& root)
{
    return QDir(root).entryList({QStringLiteral(".installer-rollback-*")}, QDir::Dirs | QDir::Hidden);
}

// What the setup run kept of the given variables ("K_<name>").
QMap<QString, QString> keptValues(const QString& machineRoot)
{
    QMap<QString, QString> kept;
    QDirIterator it(machineRoot, {QStringLiteral("setup.dat")}, QDir::Files, QDirIterator::Subdirectories);
    if (it.hasNext())
        if (const auto data = tarn::setup::ParseInstanceData(ReadAll(it.next())))
            for (qsizetype i = 0; i + 1 < data->pairs.size(); i += 2)
                kept.insert(data->pairs.at(i), data->pairs.at(i + 1));
    return kept;
}

} // namespace

TEST(PackedInstallerRecovery, TheNextSilentRunInstallsAProductAKilledRunHadRegistered)
{
    SetupFolder folder;
    QTemporaryDir work;
    const QString package = tarn::installer::testing::buildPackage(QStringLiteral("demo"), work.path());
    ASSERT_FALSE(package.isEmpty());
    ASSERT_TRUE(tarn::installer::testing::setPackageCode(package, kDemoRevision));
    folder.build(demoHeader() + Command("Apply Changes", {"", "RESULT", "TRUE", "FALSE"}) + Keep("RESULT")
                 + Keep("LASTERROR"));
    const QString setupPackage = folder.setupDir() + QStringLiteral("/setup.msi");
    QFile::remove(setupPackage);
    ASSERT_TRUE(QFile::copy(package, setupPackage));

    // Killed after the product was registered, at the run's last chance to cancel: its
    // journal stays, and so does the registration until a run rolls it back.
    ASSERT_TRUE(installKilledAt(setupPackage, QStringLiteral("InstallFinalize")));
    ASSERT_EQ(journalFolders(folder.machineRoot()).size(), 1);

    const QString traceLog = QDir(work.path()).filePath(QStringLiteral("trace.log"));
    EXPECT_EQ(folder.run({QStringLiteral("/s"), QStringLiteral("/l=") + traceLog}), 0) << folder.output().toStdString();
    const QMap<QString, QString> kept = keptValues(folder.machineRoot());
    EXPECT_EQ(kept.value(QStringLiteral("K_RESULT")), QStringLiteral("COMPLETE"))
        << kept.value(QStringLiteral("K_LASTERROR")).toStdString() << "\n"
        << ReadAll(traceLog).toStdString();
    EXPECT_TRUE(journalFolders(folder.machineRoot()).isEmpty());
    EXPECT_EQ(tarn::installer::Installer::queryProductState(kDemoProduct), tarn::installer::state::Installed);
    EXPECT_TRUE(QFileInfo::exists(tarn::paths::toNative(QStringLiteral("C:\\Program Files\\Demo\\app.txt"))));
}
