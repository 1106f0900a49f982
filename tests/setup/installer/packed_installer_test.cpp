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

// Product code written into the script header by every run in these tests; the tests query the
// installer's product state with it and look for uninstall keys named after it, so each test
// installs and removes the same product.
const QString kProduct = QStringLiteral("{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E11}");
// Default revision code of the script; demoPackage stamps this same value onto the package as its
// package code, and the engine cache paths and instance.dat contents checked below end with or
// contain it.
const QString kRevision = QStringLiteral("{0B0B0B0B-1111-4222-8333-944455556666}");

// The revision defaults to kRevision, and a later build of the setup passes its own. The title and
// support fields are read back from the uninstall registration in the first test, so a change here
// must be matched by the expected registry values there.
QString header(const QString& revision = kRevision)
{
    return QStringLiteral("product-code: %1\n"
                          "revision-code: %2\n"
                          "title: Demo Product\n"
                          "publisher: Demo Maker\n"
                          "contact: Field Service\n"
                          "help-link: https://demo.example/help\n"
                          "update-link: https://demo.example/updates\n"
                          "comments: Demo comments\n")
        .arg(kProduct, revision);
}

// Outcome of one silent run: the setup's exit code, the name/value pairs read from the instance
// data under the machine root, and the console output used as failure context.
struct PackageRun {
    int exitCode = -1;
    // Empty when no setup.dat is found or it fails to parse, so value() then returns an empty
    // string rather than failing.
    QMap<QString, QString> kept;
    QString output;
};

// Builds the setup with the demo package as its installer database (and a patch
// package beside it when given) and runs it with "/s".
PackageRun runWithPackage(SetupFolder& folder, const QString& package, const QString& body, const QString& traceLog,
                          const QString& patch = QString(), const QString& revision = kRevision)
{
    PackageRun run;
    // The setup is rebuilt with this body on every call, so a folder reused by several runs in one
    // test always carries the script of the current run.
    folder.build(header(revision) + body);
    const QString target = folder.setupDir() + QStringLiteral("/setup.msi");
    // QFile::copy does not overwrite an existing file, so the old package is removed first;
    // otherwise later runs in a test would keep using the first copy.
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(package, target));
    const QString patchTarget = folder.setupDir() + QStringLiteral("/setup.msp");
    // Removed on every call, so a run given no patch never picks up one copied by an earlier run.
    QFile::remove(patchTarget);
    if (!patch.isEmpty()) {
        EXPECT_TRUE(QFile::copy(patch, patchTarget));
    }
    // "/s" runs without dialogs; "/l=" names the trace log, and each test passes the same path to
    // all of its runs.
    run.exitCode = folder.run({QStringLiteral("/s"), QStringLiteral("/l=") + traceLog});
    run.output = folder.output();
    // Searches the whole machine root recursively, because the instance data sits in the run's
    // cache folder rather than at a fixed path.
    QDirIterator it(folder.machineRoot(), {QStringLiteral("setup.dat")}, QDir::Files, QDirIterator::Subdirectories);
    // Only the first match is read. Its pairs alternate name and value, so the loop steps by two
    // and drops a trailing unpaired name: five entries give two pairs.
    if (it.hasNext())
        if (const auto data = tarn::setup::ParseInstanceData(ReadAll(it.next())))
            for (qsizetype i = 0; i + 1 < data->pairs.size(); i += 2)
                run.kept.insert(data->pairs.at(i), data->pairs.at(i + 1));
    return run;
}

// The demo package built in `work`, with the script's revision code as its package
// code (the product the script installs); empty on failure.
QString demoPackage(const QTemporaryDir& work)
{
    // buildPackage returns an empty path on failure; otherwise the package code is set to
    // kRevision so the installed product matches the script's revision. Either failure yields an
    // empty string, which callers assert against.
    const QString package = tarn::installer::testing::buildPackage(QStringLiteral("demo"), work.path());
    return !package.isEmpty() && tarn::installer::testing::setPackageCode(package, kRevision) ? package : QString();
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    // An absent or unreadable file compares as the bytes "<missing>", so the comparisons give
    // readable failure output; checks that need a file to exist or not use QFileInfo::exists.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(PackedInstallerCommands, ApplyChangesInstallsAndRemovesARealPackage)
{
    SetupFolder folder;
    QTemporaryDir work;
    const QString package = demoPackage(work);
    ASSERT_FALSE(package.isEmpty());
    const QString traceLog = QDir(work.path()).filePath(QStringLiteral("trace.log"));

    // Installs the product, keeps the command's result, then asks the installer about kProduct.
    // The removal run at the end of this test swaps the last two arguments to FALSE, TRUE.
    const QString install = Command("Apply Changes", {"", "RESULT", "TRUE", "FALSE"}) + Keep("RESULT")
        + Command("Is MSI Setup Installed", {kProduct, "INSTALLED"}) + Keep("INSTALLED");
    const PackageRun first = runWithPackage(folder, package, install, traceLog);
    EXPECT_EQ(first.exitCode, 0) << first.output.toStdString();
    EXPECT_EQ(first.kept.value("K_RESULT"), "COMPLETE") << first.output.toStdString();
    EXPECT_EQ(first.kept.value("K_INSTALLED"), "TRUE");

    // The installed files are what msiextract unpacks from the same package.
    QTemporaryDir extracted;
    QProcess msiextract;
    // Unpacks the same package with the external msiextract program into a separate folder to get
    // reference bytes for the installed files; the test stops if it does not finish within 60
    // seconds.
    msiextract.start(QStringLiteral("msiextract"), {QStringLiteral("-C"), extracted.path(), package});
    ASSERT_TRUE(msiextract.waitForFinished(60000));
    for (const char* file : {"app.txt", "tool.bin"}) {
        // The Windows path is turned into a host path with toNative, so the check reads the file
        // the run actually wrote.
        const QString installed = tarn::paths::toNative(QStringLiteral("C:\\Program Files\\Demo\\") + file);
        EXPECT_EQ(contents(installed), contents(extracted.filePath(QStringLiteral("Program Files/Demo/") + file)))
            << file;
    }
    {
        // The package writes this value under its own key, so finding it shows the package's
        // registry actions ran.
        tarn::registry::Registry reg;
        EXPECT_EQ(reg.value(tarn::registry::Root::LocalMachine, "Software\\DemoMaker\\Demo", "Version"),
                  tarn::registry::Value::fromString("1.2.3"));
    }
    // The product is registered for removal through the setup program in its engine cache.
    {
        tarn::registry::Registry reg;
        // Under the machine's root for a run with administrator rights, else the user's.
        const QString key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo Product";
        // The machine hive is tried first, then the user's, since where the entry lands depends on
        // the run's rights.
        auto uninstall = reg.value(tarn::registry::Root::LocalMachine, key, "UninstallString");
        if (!uninstall)
            uninstall = reg.value(tarn::registry::Root::CurrentUser, key, "UninstallString");
        ASSERT_TRUE(uninstall);
        // The value is a quoted program path followed by removal arguments; section('"', 1, 1)
        // takes the text between the first two quotes, so "\"C:\\x\\setup\" REMOVE=TRUE
        // MODIFY=FALSE" yields C:\x\setup.
        EXPECT_TRUE(uninstall->text.endsWith("\" REMOVE=TRUE MODIFY=FALSE")) << uninstall->text.toStdString();
        const QString cached = tarn::paths::toNative(uninstall->text.section('"', 1, 1));
        // The cached program must match, byte for byte, the setup that ran.
        EXPECT_EQ(contents(cached), contents(folder.program()));
        // The value is read again only to choose the hive that holds the registration, so the
        // fields below come from the same place as UninstallString.
        const auto root = reg.value(tarn::registry::Root::LocalMachine, key, "UninstallString")
                              ? tarn::registry::Root::LocalMachine
                              : tarn::registry::Root::CurrentUser;
        // Each pair maps a registry value name to the header field it must repeat; this local
        // array shadows the header() function within the block.
        const std::pair<const char*, const char*> header[] = {
            {"Publisher", "Demo Maker"},
            {"Contact", "Field Service"},
            {"HelpLink", "https://demo.example/help"},
            {"URLUpdateInfo", "https://demo.example/updates"},
            {"Comments", "Demo comments"},
            {"DisplayName", "Demo Product"},
        };
        for (const auto& [name, value] : header)
            EXPECT_EQ(reg.value(root, key, name), tarn::registry::Value::fromString(value)) << name;
        // The cache keeps what the next run needs: the command records with the
        // run's temporary folder, the instance data and the product's identity.
        const QString cache = QFileInfo(cached).path();
        // setup.par is read as CRLF-separated lines, and only the presence of an MSINTEMP line is
        // checked.
        const QStringList records = ReadCrLfLines(cache + QStringLiteral("/setup.par"));
        EXPECT_TRUE(records.contains(QStringLiteral("MSINTEMP"))) << records.join('|').toStdString();
        EXPECT_TRUE(tarn::setup::ParseInstanceData(ReadAll(cache + QStringLiteral("/setup.dat"))));
        // instance.dat holds exactly three CRLF lines in this order: the product code, the
        // revision code and the title.
        EXPECT_EQ(ReadCrLfLines(cache + QStringLiteral("/instance.dat")),
                  (QStringList{kProduct, QStringLiteral("{0B0B0B0B-1111-4222-8333-944455556666}"),
                               QStringLiteral("Demo Product")}));
    }
    // The run's settings, then the installer's progress messages, are in the trace log.
    const QByteArray trace = contents(traceLog);
    // An installer progress line in the log shows the installer's own messages reach the trace.
    EXPECT_TRUE(trace.contains(": InstallFiles. Copying new files")) << trace.toStdString();
    const qsizetype settings = trace.indexOf("Demo Product - Kestrel Wizard: Applying Changes @");
    EXPECT_GE(settings, 0) << trace.toStdString();
    // If the settings line were absent, settings would be -1 and this comparison would pass on its
    // own, which is why it is first checked to be at least 0.
    EXPECT_LT(settings, trace.indexOf(": InstallFiles."));
    // Each heading of the settings dump must appear; the GUID heading is matched together with the
    // start of kProduct on the line after it.
    for (const char* section : {"*** Variables ***", "*** Properties ***", "*** MSI Database ***", "*** GUID ***\r\n{5A1E",
                                "*** Data Directory ***", "*** Media Directory ***", "*** MSI Directory ***"})
        EXPECT_TRUE(trace.contains(section)) << section;

    // A repair of the installed product needs the setup's sources: a silent run cannot
    // ask for them and ends the command with CANCEL. With the sources' marker in the
    // data folder the repair runs.
    // (The result variable must exist there: the command does not create it.)
    const QString repair = Command("Set Variable", {"RESULT", ""})
        + Command("Apply Changes", {"", "RESULT", "TRUE", "FALSE"}) + Keep("RESULT") + Keep("LASTERROR");
    // The product is installed by now, so this Apply Changes is the repair; no marker exists yet
    // in the data folder.
    const PackageRun unsourced = runWithPackage(folder, package, repair, traceLog);
    EXPECT_EQ(unsourced.kept.value("K_RESULT"), "CANCEL") << contents(traceLog).toStdString();
    EXPECT_EQ(unsourced.kept.value("K_LASTERROR"),
              "Original setup sources required to complete operation, sources not found");
    // The marker is an empty file named by the product code; only its name and place matter.
    QDir().mkpath(folder.setupDir() + QStringLiteral("/data"));
    WriteAll(folder.setupDir() + QStringLiteral("/data/") + kProduct, QByteArray());
    const PackageRun repaired = runWithPackage(folder, package, repair, traceLog);
    EXPECT_EQ(repaired.kept.value("K_RESULT"), "COMPLETE") << repaired.output.toStdString();
    // The installer is queried directly, so the product must still be installed after the repair.
    EXPECT_EQ(tarn::installer::Installer::queryProductState(kProduct), tarn::installer::state::Installed);

    // A removal keeps no instance data of its own: the machine shows what it did.
    const QString removal = Command("Apply Changes", {"", "RESULT", "FALSE", "TRUE"});
    // The checks after this run go to the installer, the files and the registry rather than to
    // second.kept.
    const PackageRun second = runWithPackage(folder, package, removal, traceLog);
    EXPECT_EQ(second.exitCode, 0) << second.output.toStdString();
    EXPECT_EQ(tarn::installer::Installer::queryProductState(kProduct), tarn::installer::state::Unknown);
    EXPECT_FALSE(QFileInfo::exists(tarn::paths::toNative(QStringLiteral("C:\\Program Files\\Demo\\app.txt"))));
    tarn::registry::Registry reg;
    // Both the package's own key and the uninstall entry in either hive must be gone.
    EXPECT_FALSE(reg.keyExists(tarn::registry::Root::LocalMachine, "Software\\DemoMaker\\Demo"));
    for (auto root : {tarn::registry::Root::LocalMachine, tarn::registry::Root::CurrentUser})
        EXPECT_FALSE(reg.keyExists(root, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo Product"));
}

TEST(PackedInstallerCommands, ApplyPatchUpdatesTheInstalledProduct)
{
    SetupFolder folder;
    QTemporaryDir work;
    // Unlike demoPackage, this does not stamp a package code on the package.
    const QString package = tarn::installer::testing::buildPackage(QStringLiteral("demo"), work.path());
    const QString patch = tarn::installer::testing::buildPackage(QStringLiteral("demo_patch"), work.path());
    ASSERT_FALSE(package.isEmpty());
    ASSERT_FALSE(patch.isEmpty());
    const QString traceLog = QDir(work.path()).filePath(QStringLiteral("trace.log"));
    const QString appTxt = tarn::paths::toNative(QStringLiteral("C:\\Program Files\\Demo\\app.txt"));
    // RESULT is created first because the command does not create it, as the repair in the first
    // test notes.
    const QString applyPatch =
        Command("Set Variable", {"RESULT", ""}) + Command("Apply Patch", {"RESULT"}) + Keep("RESULT") + Keep("LASTERROR");
    // The sources' marker in the setup's data folder: the patch finds its sources.
    auto markSources = [&] {
        QDir().mkpath(folder.setupDir() + QStringLiteral("/data"));
        WriteAll(folder.setupDir() + QStringLiteral("/data/") + kProduct, QByteArray());
    };

    // Nothing installed: the installer refuses the patch.
    folder.build(header());
    markSources();
    const PackageRun early = runWithPackage(folder, package, applyPatch, traceLog, patch);
    // Applying the patch with nothing installed ends with ERROR and the installer's refusal text.
    EXPECT_EQ(early.kept.value("K_RESULT"), "ERROR") << early.output.toStdString();
    EXPECT_TRUE(early.kept.value("K_LASTERROR").startsWith("The upgrade cannot be installed"));
    // A refused patch leaves no product files behind.
    EXPECT_FALSE(QFileInfo::exists(appTxt));

    // Installs the product with the Extras component defined as TRUE; the patched run below reads
    // that selection back.
    const PackageRun installed = runWithPackage(
        folder, package,
        Command("Define Component", {"Extras", "TRUE", "Extra files"})
            + Command("Apply Changes", {"", "RESULT", "TRUE", "FALSE"}) + Keep("RESULT"),
        traceLog);
    ASSERT_EQ(installed.kept.value("K_RESULT"), "COMPLETE") << installed.output.toStdString();
    // The patch's setup is a later build with a revision code of its own: it finds the
    // installed product's selection through the product's uninstall registration.
    const PackageRun patched =
        runWithPackage(folder, package,
                       Command("Get Component State", {"Extras", "EXTRAS"}) + Keep("EXTRAS") + applyPatch, traceLog,
                       patch, QStringLiteral("{0C0C0C0C-2222-4333-8444-955566667777}"));
    EXPECT_EQ(patched.exitCode, 0) << patched.output.toStdString();
    EXPECT_EQ(patched.kept.value("K_EXTRAS"), "TRUE");
    EXPECT_EQ(patched.kept.value("K_RESULT"), "COMPLETE") << patched.output.toStdString();
    // app.txt must now equal the fixture's second version of the file.
    EXPECT_EQ(contents(appTxt), contents(tarn::installer::testing::fixtureFolder() + "/files/app_v2.txt"));
    tarn::registry::Registry reg;
    // The patch moves the version value from 1.2.3 to 1.2.4.
    EXPECT_EQ(reg.value(tarn::registry::Root::LocalMachine, "Software\\DemoMaker\\Demo", "Version"),
              tarn::registry::Value::fromString("1.2.4"));
    EXPECT_EQ(tarn::installer::Installer::queryProductState(kProduct), tarn::installer::state::Installed);
    // The patch run's settings name the patch package and the setup's sources.
    const QByteArray trace = contents(traceLog);
    // Only the patch file's name is looked for in the trace.
    EXPECT_TRUE(trace.contains("setup.msp")) << trace.toStdString();
}

TEST(PackedInstallerCommands, FeatureSelectionsAndTheEngineCacheFollowTheScript)
{
    SetupFolder folder;
    QTemporaryDir work;
    const QString package = tarn::installer::testing::buildPackage(QStringLiteral("demo"), work.path());
    ASSERT_FALSE(package.isEmpty());
    // Defines Extras as TRUE, saves the selection, sets it FALSE, loads a file that does not
    // exist, then loads the saved file. After that it reads ENGINECACHE under ALLUSERS TRUE and
    // then FALSE, and reads UNINSTALLLINK while ALLUSERS is still FALSE.
    const QString body = Command("Define Component", {"Extras", "TRUE", "Extra files"})
        + Command("Save Feature Selections", {"C:\\selection.dat"})
        + Command("Set Component State", {"Extras", "FALSE"})
        + Command("Load Feature Selections", {"C:\\no such selection.dat"})
        + Command("Get Component State", {"Extras", "UNLOADED"}) + Keep("UNLOADED")
        + Command("Load Feature Selections", {"C:\\selection.dat"})
        + Command("Get Component State", {"Extras", "LOADED"}) + Keep("LOADED")
        // The engine cache moves with ALLUSERS.
        + Command("Set Variable", {"ALLUSERS", "TRUE"}) + Command("Set Variable", {"CACHEALL", "$ENGINECACHE$"})
        + Keep("CACHEALL") + Command("Set Variable", {"ALLUSERS", "FALSE"})
        + Command("Set Variable", {"CACHEUSER", "$ENGINECACHE$"}) + Keep("CACHEUSER")
        + Command("Set Variable", {"LINKUSER", "$UNINSTALLLINK$"}) + Keep("LINKUSER");
    const PackageRun run = runWithPackage(folder, package, body, QDir(work.path()).filePath(QStringLiteral("t.log")));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    // Loading a missing file leaves the state set just before it (FALSE), and loading the saved
    // file restores TRUE.
    EXPECT_EQ(run.kept.value("K_UNLOADED"), "FALSE") << run.output.toStdString();
    EXPECT_EQ(run.kept.value("K_LOADED"), "TRUE");

    // The saved selection leaves the data folder out.
    const auto saved = tarn::setup::ParseInstanceData(ReadAll(tarn::paths::toNative(QStringLiteral("C:\\selection.dat"))));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->componentNames.contains("Extras"));
    // The saved selection carries the component names but an empty data folder.
    EXPECT_EQ(saved->dataFolder, QString());

    // Both caches must end with the revision code and a backslash, so they may differ only in the
    // part before it.
    const QString revision = QStringLiteral("{0B0B0B0B-1111-4222-8333-944455556666}\\");
    const QString all = run.kept.value("K_CACHEALL");
    const QString user = run.kept.value("K_CACHEUSER");
    EXPECT_TRUE(all.endsWith(revision)) << all.toStdString();
    EXPECT_TRUE(user.endsWith(revision)) << user.toStdString();
    EXPECT_NE(all, user);
    // With ALLUSERS FALSE, UNINSTALLLINK is the per-user cache followed by "setup".
    EXPECT_EQ(run.kept.value("K_LINKUSER"), user + QStringLiteral("setup"));
}

TEST(PackedInstallerCommands, AnAdvertisedProductIsInstalledLocallyByTheNextRun)
{
    SetupFolder folder;
    QTemporaryDir work;
    const QString package = demoPackage(work);
    ASSERT_FALSE(package.isEmpty());
    const QString traceLog = QDir(work.path()).filePath(QStringLiteral("trace.log"));
    const QString appTxt = tarn::paths::toNative(QStringLiteral("C:\\Program Files\\Demo\\app.txt"));
    // Each call runs the same script, differing only in the install argument. MARKER names a path
    // inside the engine cache, checked afterwards to see whether the cache still holds it.
    auto run = [&](const char* install) {
        return runWithPackage(folder, package,
                              Command("Apply Changes", {"", "RESULT", install, "FALSE"}) + Keep("RESULT")
                                  + Command("Is MSI Setup Installed", {kProduct, "INSTALLED"}) + Keep("INSTALLED")
                                  + Command("Set Variable", {"MARKER", "$ENGINECACHE$__ad"}) + Keep("MARKER"),
                              traceLog);
    };

    // With install FALSE the command still reports COMPLETE, but Is MSI Setup Installed says
    // FALSE, the installer reports Advertised, and no files are written.
    const PackageRun advertised = run("FALSE");
    EXPECT_EQ(advertised.kept.value("K_RESULT"), "COMPLETE") << advertised.output.toStdString();
    EXPECT_EQ(advertised.kept.value("K_INSTALLED"), "FALSE");
    EXPECT_EQ(tarn::installer::Installer::queryProductState(kProduct), tarn::installer::state::Advertised);
    EXPECT_FALSE(QFileInfo::exists(appTxt));
    const QString marker = tarn::paths::toNative(advertised.kept.value("K_MARKER"));
    // After the advertised run the marker path exists as a directory.
    EXPECT_TRUE(QFileInfo(marker).isDir()) << marker.toStdString();

    const PackageRun local = run("TRUE");
    EXPECT_EQ(local.kept.value("K_RESULT"), "COMPLETE") << local.output.toStdString();
    EXPECT_EQ(local.kept.value("K_INSTALLED"), "TRUE");
    EXPECT_TRUE(QFileInfo::exists(appTxt));
    // After the local install that path is gone.
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST(PackedInstallerCommands, APerUserProductIsRemovedWholeThroughTheSetupItsEntriesName)
{
    SetupFolder folder;
    QTemporaryDir work;
    const QString package = demoPackage(work);
    ASSERT_FALSE(package.isEmpty());
    const QString traceLog = QDir(work.path()).filePath(QStringLiteral("trace.log"));
    // ALLUSERS FALSE makes this a per-user install; CACHE is read after Apply Changes.
    const PackageRun installed = runWithPackage(
        folder, package,
        Command("Set Variable", {"ALLUSERS", "FALSE"}) + Command("Apply Changes", {"", "RESULT", "TRUE", "FALSE"})
            + Keep("RESULT") + Command("Set Variable", {"CACHE", "$ENGINECACHE$"}) + Keep("CACHE"),
        traceLog);
    ASSERT_EQ(installed.kept.value("K_RESULT"), "COMPLETE") << installed.output.toStdString();
    const QString cache = installed.kept.value("K_CACHE");
    // The cache value ends with a separator, since "setup" is appended directly and must name a
    // file.
    ASSERT_TRUE(QFileInfo(tarn::paths::toNative(cache + QStringLiteral("setup"))).isFile()) << cache.toStdString();

    // Both entries of the product code, the user's and the installer's own, name the
    // cached setup with its removal arguments: no program that does not exist here.
    {
        tarn::registry::Registry reg;
        // This uninstall key is named by the product code, not by the title used in the first
        // test.
        const QString key = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + kProduct;
        const QString removal = QStringLiteral("\"%1setup\" REMOVE=TRUE MODIFY=FALSE").arg(cache);
        // Both hives must hold the entry, each naming the cached setup.
        for (auto root : {tarn::registry::Root::CurrentUser, tarn::registry::Root::LocalMachine}) {
            const auto value = reg.value(root, key, QStringLiteral("UninstallString"));
            ASSERT_TRUE(value) << tarn::registry::rootName(root).toStdString();
            EXPECT_EQ(value->text, removal);
        }
    }

    // The removal finds the product in the user's cache: it runs for that user, and the
    // cache goes with the product (and with it the instance data the kept values live
    // in: the machine shows what the run did).
    const PackageRun removed =
        runWithPackage(folder, package, Command("Apply Changes", {"", "RESULT", "FALSE", "TRUE"}), traceLog);
    EXPECT_EQ(removed.exitCode, 0) << removed.output.toStdString();
    // Success is read from the installer's final line in the trace log, since the test does not
    // read removed.kept.
    EXPECT_TRUE(contents(traceLog).contains("Installation ended with result 0.")) << contents(traceLog).toStdString();
    EXPECT_EQ(tarn::installer::Installer::queryProductState(kProduct), tarn::installer::state::Unknown);
    // The whole cache folder must be gone, not just the program in it.
    EXPECT_FALSE(QFileInfo::exists(tarn::paths::toNative(cache))) << cache.toStdString();
    tarn::registry::Registry reg;
    // Neither the key named by the product code nor the one named by the title may remain in
    // either hive.
    for (auto root : {tarn::registry::Root::CurrentUser, tarn::registry::Root::LocalMachine}) {
        EXPECT_FALSE(reg.keyExists(root, QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + kProduct));
        EXPECT_FALSE(reg.keyExists(root, QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo Product")));
    }
}

TEST(PackedInstallerCommands, ARefusedCustomActionIsNamedOnStandardErrorWhenSilent)
{
    SetupFolder folder;
    QTemporaryDir work;
    // Builds the "removal_action" fixture package, which carries a custom action named CleanUp.
    const QString package = tarn::installer::testing::buildPackage(QStringLiteral("removal_action"), work.path());
    ASSERT_FALSE(package.isEmpty());
    const QString traceLog = QDir(work.path()).filePath(QStringLiteral("trace.log"));
    const PackageRun run = runWithPackage(
        folder, package, Command("Apply Changes", {"", "RESULT", "TRUE", "FALSE"}) + Keep("RESULT") + Keep("LASTERROR"),
        traceLog);
    // The failure reaches the script as ERROR, with a fixed last-error text.
    EXPECT_EQ(run.kept.value("K_RESULT"), "ERROR") << run.output.toStdString();
    EXPECT_EQ(run.kept.value("K_LASTERROR"), "Fatal error during installation");
    // With /s there is no dialog, so the failing custom action must be named on the console output
    // as well as in the trace log.
    EXPECT_TRUE(run.output.contains(QLatin1String("custom action CleanUp"))) << run.output.toStdString();
    EXPECT_TRUE(contents(traceLog).contains("custom action CleanUp"));
    // The failed install must leave no product files behind.
    EXPECT_FALSE(QFileInfo::exists(tarn::paths::toNative(QStringLiteral("C:\\Program Files\\Removal\\app.txt"))));
}
