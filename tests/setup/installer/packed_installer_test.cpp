// "Apply Changes" in a packed script run silently by the setup program: a real package
// installed into the machine root and removed again.
#include "platform/installer/installer.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "setup/shell/instance_data.h"
#include "tests/platform/installer/package_fixture.h"
#include "tests/setup/files/packed_run.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace tarn::setup::testing;

namespace {

const QString kProduct = QStringLiteral("{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E11}");

QString header()
{
    return QStringLiteral("product-code: %1\n"
                          "revision-code: {0B0B0B0B-1111-4222-8333-944455556666}\n"
                          "title: Demo Product\n")
        .arg(kProduct);
}

struct PackageRun {
    int exitCode = -1;
    QMap<QString, QString> kept;
    QString output;
};

// Builds the setup with the demo package as its installer database and runs it with "/s".
PackageRun runWithPackage(SetupFolder& folder, const QString& package, const QString& body, const QString& traceLog)
{
    PackageRun run;
    folder.build(header() + body);
    const QString target = folder.setupDir() + QStringLiteral("/setup.msi");
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(package, target));
    run.exitCode = folder.run({QStringLiteral("/s"), QStringLiteral("/l=") + traceLog});
    run.output = folder.output();
    QDirIterator it(folder.machineRoot(), {QStringLiteral("setup.dat")}, QDir::Files, QDirIterator::Subdirectories);
    if (it.hasNext())
        if (const auto data = tarn::setup::ParseInstanceData(ReadAll(it.next())))
            for (qsizetype i = 0; i + 1 < data->pairs.size(); i += 2)
                run.kept.insert(data->pairs.at(i), data->pairs.at(i + 1));
    return run;
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(PackedInstallerCommands, ApplyChangesInstallsAndRemovesARealPackage)
{
    SetupFolder folder;
    QTemporaryDir work;
    const QString package = tarn::installer::testing::buildPackage(QStringLiteral("demo"), work.path());
    ASSERT_FALSE(package.isEmpty());
    const QString traceLog = QDir(work.path()).filePath(QStringLiteral("trace.log"));

    const QString install = Command("Apply Changes", {"", "RESULT", "TRUE", "FALSE"}) + Keep("RESULT")
        + Command("Is MSI Setup Installed", {kProduct, "INSTALLED"}) + Keep("INSTALLED");
    const PackageRun first = runWithPackage(folder, package, install, traceLog);
    EXPECT_EQ(first.exitCode, 0) << first.output.toStdString();
    EXPECT_EQ(first.kept.value("K_RESULT"), "COMPLETE") << first.output.toStdString();
    EXPECT_EQ(first.kept.value("K_INSTALLED"), "TRUE");

    // The installed files are what msiextract unpacks from the same package.
    QTemporaryDir extracted;
    QProcess msiextract;
    msiextract.start(QStringLiteral("msiextract"), {QStringLiteral("-C"), extracted.path(), package});
    ASSERT_TRUE(msiextract.waitForFinished(60000));
    for (const char* file : {"app.txt", "tool.bin"}) {
        const QString installed = tarn::paths::toNative(QStringLiteral("C:\\Program Files\\Demo\\") + file);
        EXPECT_EQ(contents(installed), contents(extracted.filePath(QStringLiteral("Program Files/Demo/") + file)))
            << file;
    }
    {
        tarn::registry::Registry reg;
        EXPECT_EQ(reg.value(tarn::registry::Root::LocalMachine, "Software\\DemoMaker\\Demo", "Version"),
                  tarn::registry::Value::fromString("1.2.3"));
    }
    // The product is registered for removal through the setup program in its engine cache.
    {
        tarn::registry::Registry reg;
        // Under the machine's root for a run with administrator rights, else the user's.
        const QString key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo Product";
        auto uninstall = reg.value(tarn::registry::Root::LocalMachine, key, "UninstallString");
        if (!uninstall)
            uninstall = reg.value(tarn::registry::Root::CurrentUser, key, "UninstallString");
        ASSERT_TRUE(uninstall);
        EXPECT_TRUE(uninstall->text.endsWith("\" REMOVE=TRUE MODIFY=FALSE")) << uninstall->text.toStdString();
        const QString cached = tarn::paths::toNative(uninstall->text.section('"', 1, 1));
        EXPECT_EQ(contents(cached), contents(folder.program()));
    }
    // The installer's progress messages are in the trace log.
    const QByteArray trace = contents(traceLog);
    EXPECT_TRUE(trace.contains(": InstallFiles. Copying new files")) << trace.toStdString();

    // A removal keeps no instance data of its own: the machine shows what it did.
    const QString removal = Command("Apply Changes", {"", "RESULT", "FALSE", "TRUE"});
    const PackageRun second = runWithPackage(folder, package, removal, traceLog);
    EXPECT_EQ(second.exitCode, 0) << second.output.toStdString();
    EXPECT_EQ(tarn::installer::Installer::queryProductState(kProduct), tarn::installer::state::Unknown);
    EXPECT_FALSE(QFileInfo::exists(tarn::paths::toNative(QStringLiteral("C:\\Program Files\\Demo\\app.txt"))));
    tarn::registry::Registry reg;
    EXPECT_FALSE(reg.keyExists(tarn::registry::Root::LocalMachine, "Software\\DemoMaker\\Demo"));
    for (auto root : {tarn::registry::Root::LocalMachine, tarn::registry::Root::CurrentUser})
        EXPECT_FALSE(reg.keyExists(root, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo Product"));
}
