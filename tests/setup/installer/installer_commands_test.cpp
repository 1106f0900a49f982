// The installer commands in-process: package edits, the run's result in the script's
// variables, the failure text of a package the installer refuses, and the package the
// engine cache keeps.
#include "platform/installer/installer.h"
#include "platform/installer/msi_database.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "setup/installer/database_edits.h"
#include "setup/installer/installer_commands.h"
#include "setup/installer/installer_run.h"
#include "tests/platform/installer/package_fixture.h"
#include "tests/setup/engine/script_run.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::setup {
namespace {

using namespace tarn::setup::testing;
using tarn::installer::Database;
using tarn::installer::Record;

// The product code of the "demo" package. The tests give it to both the script header and the
// product-state queries.
const QString kProduct = QStringLiteral("{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E11}");

// Builds the script header lines. The revision code is the same in every header, which is why
// kCachedPackage can name its folder in advance.
QString header(const QString& productCode)
{
    return QStringLiteral("product-code: %1\nrevision-code: {0B0B0B0B-1111-4222-8333-944455556666}\ntitle: Demo\n")
        .arg(productCode);
}

// Puts the wixl package `name` where the run expects its installer package.
bool placePackage(const QString& name)
{
    // The built package lives only as long as this temporary folder, so it is copied out before
    // the function returns.
    QTemporaryDir work;
    const QString built = tarn::installer::testing::buildPackage(name, work.path());
    const QString target = tarn::paths::toNative(ScriptRun::kPackage);
    // QFile::copy refuses to overwrite an existing file, so any package from an earlier test is
    // removed first.
    QFile::remove(target);
    // An empty path means the build failed, and the short-circuit then skips the copy.
    return !built.isEmpty() && QFile::copy(built, target);
}

// QDirIterator without the Subdirectories flag lists only files directly in the folder, returned
// as full paths.
QStringList variableFilesIn(const QString& nativeFolder)
{
    QStringList out;
    QDirIterator it(nativeFolder, QDir::Files);
    while (it.hasNext())
        out.append(it.next());
    return out;
}

TEST(InstallerCommands, ApplyChangesEditsThePackageAndInstallsIt)
{
    ScriptRun run;
    AddInstallerCommands(run.ctx.commands);
    ASSERT_TRUE(placePackage(QStringLiteral("demo")));
    // With the arguments TRUE, FALSE, TRUE, the 64-bit mode becomes "x64". The test further down
    // uses FALSE, TRUE, FALSE and gets "ia64".
    run.load(header(kProduct) + Cmd("Set 64 Bit Mode", {"TRUE", "FALSE", "TRUE"})
             + Cmd("Apply Changes", {"", "RESULT", "TRUE", "FALSE"})
             + Cmd("Is MSI Setup Installed", {kProduct, "INSTALLED"}));
    // What an installer-backed command queued: a quote and a line break in the value.
    run.ctx.installerPropertyQueue << QStringLiteral("NOTE") << QStringLiteral("it's$NEWLINE$second");
    // The run takes the queued pair off the queue, which the check below confirms is empty
    // afterwards.
    run.run();
    EXPECT_EQ(run.value("RESULT"), QStringLiteral("COMPLETE")) << run.services.traceLines.join('\n').toStdString();
    EXPECT_EQ(run.value("INSTALLED"), QStringLiteral("TRUE"));
    EXPECT_EQ(run.ctx.mode64, QStringLiteral("x64"));
    EXPECT_TRUE(run.ctx.installerPropertyQueue.isEmpty());

    // Reopens the package read-only to see what Apply Changes wrote into it.
    auto db = Database::open(tarn::paths::toNative(ScriptRun::kPackage), Database::Mode::ReadOnly);
    ASSERT_TRUE(db);
    auto property = [&](const char* name) {
        const QVector<Record> rows = db->select(QStringLiteral("SELECT `Value` FROM `Property` WHERE `Property` = ?"),
                                                Record::of({QString::fromLatin1(name)}));
        return rows.isEmpty() ? QStringLiteral("<none>") : rows[0].text(1);
    };
    // A worked example: "it's$NEWLINE$second" reaches the package as "it$QUOTE$s\r\nsecond", so
    // the apostrophe becomes the text $QUOTE$ and $NEWLINE$ becomes CRLF.
    EXPECT_EQ(property("NOTE"), QStringLiteral("it$QUOTE$s\r\nsecond"));
    EXPECT_EQ(property("MSINTEMP"), QStringLiteral("C:\\setup\\temp\\"));
    // The platform part of summary entry 7 follows the mode chosen by Set 64 Bit Mode.
    EXPECT_TRUE(db->summaryText(7).value_or(QString()).startsWith(QLatin1String("x64;")));
    EXPECT_EQ(tarn::installer::testing::packageWordCount(db->path()), 8);
    for (const Record& c : db->select(QStringLiteral("SELECT `Attributes` FROM `Component`")))
        EXPECT_TRUE(c.integer(1).value_or(0) & 256);
    // The variable file lives only during the run.
    EXPECT_TRUE(variableFilesIn(tarn::paths::specialFolder(tarn::paths::SpecialFolder::Temp)).isEmpty());
}

TEST(InstallerCommands, ARefusedPackageGivesErrorAndTheInstallersText)
{
    // Refused before anything is installed, whether the action runs at installation or
    // only at removal; the trace log names the action.
    const struct {
        const char* fixture;
        const char* product;
        const char* action;
    } packages[] = {
        {"custom_action", "{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E22}", "RunHelper"},
        {"removal_action", "{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E33}", "CleanUp"},
    };
    // Each fixture runs in its own ScriptRun, and SCOPED_TRACE labels every failure with the
    // fixture's name.
    for (const auto& p : packages) {
        SCOPED_TRACE(p.fixture);
        ScriptRun run;
        AddInstallerCommands(run.ctx.commands);
        ASSERT_TRUE(placePackage(QString::fromLatin1(p.fixture)));
        run.run(header(QString::fromLatin1(p.product)) + Cmd("Apply Changes", {"", "RESULT", "TRUE", "FALSE"}));
        EXPECT_EQ(run.value("RESULT"), QStringLiteral("ERROR"));
        EXPECT_EQ(run.value("LASTERROR"), QStringLiteral("Fatal error during installation"));
        const QString trace = run.services.traceLines.join(QLatin1Char('\n'));
        // The failure code and the name of the custom action must both reach the trace, whether
        // the action runs at install or at removal.
        EXPECT_TRUE(trace.contains(QLatin1String("1603"))) << trace.toStdString();
        EXPECT_TRUE(trace.contains(QLatin1String(p.action))) << trace.toStdString();
        // An Unknown state shows that the refused run left nothing installed.
        EXPECT_EQ(tarn::installer::Installer::queryProductState(QString::fromLatin1(p.product)),
                  tarn::installer::state::Unknown);
    }
}

TEST(InstallerCommands, ACancelRollsTheInstallationBackAndSaysWhy)
{
    ScriptRun run;
    AddInstallerCommands(run.ctx.commands);
    ASSERT_TRUE(placePackage(QStringLiteral("demo")));
    // The user has answered the cancel question: the installer hears it at its next
    // message.
    run.services.cancelState = -1;
    run.run(header(kProduct) + Cmd("Apply Changes", {"", "RESULT", "TRUE", "FALSE"}));
    // Besides the CANCEL result, the checks below require the file, the product state and the
    // uninstall keys under both roots to be gone, meaning a full roll-back.
    EXPECT_EQ(run.value("RESULT"), QStringLiteral("CANCEL"));
    EXPECT_EQ(run.value("LASTERROR"), QStringLiteral("User cancelled installation"));
    EXPECT_EQ(tarn::installer::Installer::queryProductState(kProduct), tarn::installer::state::Unknown);
    EXPECT_FALSE(QFileInfo::exists(tarn::paths::toNative(QStringLiteral("C:\\Program Files\\Demo\\app.txt"))));
    tarn::registry::Registry reg;
    for (auto root : {tarn::registry::Root::LocalMachine, tarn::registry::Root::CurrentUser})
        EXPECT_FALSE(reg.keyExists(root, QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + kProduct));
}

// No package is placed here, and the product is reported as not installed.
TEST(InstallerCommands, IsMsiSetupInstalledIsFalseForAnUnknownProduct)
{
    ScriptRun run;
    AddInstallerCommands(run.ctx.commands);
    run.run(header(kProduct) + Cmd("Is MSI Setup Installed", {kProduct, "INSTALLED"}) + Cmd("Set 64 Bit Mode", {"FALSE", "TRUE", "FALSE"}));
    EXPECT_EQ(run.value("INSTALLED"), QStringLiteral("FALSE"));
    EXPECT_EQ(run.ctx.mode64, QStringLiteral("ia64"));
}

// Cache mode 2: the offline media block is taken into the data folder (once, marked
// with the revision code) before the installer runs.
TEST(InstallerCommands, ACacheModeTwoSetupTakesItsOfflineMediaBeforeTheInstaller)
{
    ScriptRun run;
    AddInstallerCommands(run.ctx.commands);
    ASSERT_TRUE(placePackage(QStringLiteral("demo")));
    // AFTER shows that the script goes on after the media are taken and the install runs.
    run.run(header(kProduct) + QStringLiteral("cache-mode: 2\n") + Cmd("Apply Changes", {"", "RESULT", "TRUE", "FALSE"})
            + Cmd("Set Variable", {"AFTER", "TRUE"}));
    EXPECT_EQ(tarn::installer::Installer::queryProductState(kProduct), tarn::installer::state::Installed);
    EXPECT_EQ(run.value("AFTER"), QStringLiteral("TRUE"));
    // The marker is DataFolder plus "OFFLINE\" plus the run's revision code. Its existence shows
    // the media block was taken for this revision.
    const QString marker = run.ctx.run.DataFolder + QStringLiteral("OFFLINE\\") + run.value("REVISIONCODE");
    EXPECT_TRUE(QFileInfo::exists(tarn::paths::toNative(marker))) << marker.toStdString();
}

TEST(InstallerCommands, TranslatedShortcutTextsReachThePackageAsTheyAre)
{
    QTemporaryDir work;
    const QString package = tarn::installer::testing::buildPackage(QStringLiteral("demo"), work.path());
    ASSERT_FALSE(package.isEmpty());
    // The name holds single quotes and a query-like tail; the test expects it stored exactly as
    // given.
    const QString name = QStringLiteral("Demo-Anwendung' OR '1'='1");
    TranslateShortcuts(package, {QStringLiteral("DemoMenu"), name, QStringLiteral("Startet die Demo")});
    auto db = Database::open(package, Database::Mode::ReadOnly);
    ASSERT_TRUE(db);
    // The package's one Shortcut row must carry the second entry as Name and the third as
    // Description.
    const QVector<Record> rows = db->select(QStringLiteral("SELECT `Name`, `Description` FROM `Shortcut`"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].text(1), name);
    EXPECT_EQ(rows[0].text(2), QStringLiteral("Startet die Demo"));
}

TEST(InstallerCommands, ARestartIsReportedAsRebootNeverAsFailureOrPlainSuccess)
{
    ScriptRun run;
    AddInstallerCommands(run.ctx.commands);
    ASSERT_TRUE(placePackage(QStringLiteral("restart")));
    run.run(header(QStringLiteral("{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E33}"))
            + Cmd("Apply Changes", {"", "RESULT", "TRUE", "FALSE"}));
    // A package that asks for a restart must give REBOOT, set REBOOTCOMPUTER, leave LASTERROR
    // empty and still leave the product installed.
    EXPECT_EQ(run.value("RESULT"), QStringLiteral("REBOOT"));
    EXPECT_EQ(run.value("REBOOTCOMPUTER"), QStringLiteral("TRUE"));
    EXPECT_EQ(run.value("LASTERROR"), QString());
    EXPECT_EQ(tarn::installer::Installer::queryProductState(QStringLiteral("{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E33}")),
              tarn::installer::state::Installed);
}

TEST(InstallerCommands, TransformInstanceInstallsANewInstanceOfTheProduct)
{
    ScriptRun run;
    AddInstallerCommands(run.ctx.commands);
    ASSERT_TRUE(placePackage(QStringLiteral("demo")));
    auto db = Database::open(tarn::paths::toNative(ScriptRun::kPackage), Database::Mode::ReadOnly);
    ASSERT_TRUE(db);
    // Records the component IDs before the run. Resetting db closes the package so the run can
    // edit it.
    const QVector<Record> before = db->select(QStringLiteral("SELECT `ComponentId` FROM `Component`"));
    db.reset();
    // The second Apply Changes repeats the run for the same new instance, and it must also
    // complete.
    run.run(header(kProduct) + Cmd("Set Variable", {"NEWINSTANCE", "TRUE"}) + Cmd("Transform Instance")
            + Cmd("Apply Changes", {"", "RESULT", "TRUE", "FALSE"}) + Cmd("Apply Changes", {"", "AGAIN", "TRUE", "FALSE"}));
    const QString product = run.value("PRODUCTCODE");
    const QString revision = run.value("REVISIONCODE");
    // The product must be installed under the new code, while the original code stays unknown.
    EXPECT_NE(product, kProduct);
    EXPECT_EQ(run.value("RESULT"), QStringLiteral("COMPLETE"));
    EXPECT_EQ(run.value("AGAIN"), QStringLiteral("COMPLETE"));
    EXPECT_EQ(tarn::installer::Installer::queryProductState(product), tarn::installer::state::Installed);
    EXPECT_EQ(tarn::installer::Installer::queryProductState(kProduct), tarn::installer::state::Unknown);

    db = Database::open(tarn::paths::toNative(ScriptRun::kPackage), Database::Mode::ReadOnly);
    ASSERT_TRUE(db);
    // Summary entry 9 and the ProductCode property must carry the codes the run reported.
    EXPECT_EQ(db->summaryText(9), revision);
    const QVector<Record> code = db->select(QStringLiteral("SELECT `Value` FROM `Property` WHERE `Property` = ?"),
                                            Record::of({QStringLiteral("ProductCode")}));
    ASSERT_EQ(code.size(), 1);
    EXPECT_EQ(code[0].text(1), product);
    const QVector<Record> after = db->select(QStringLiteral("SELECT `ComponentId` FROM `Component`"));
    ASSERT_EQ(after.size(), before.size());
    // Compared row by row, which assumes both selects return the rows in the same order; every
    // ComponentId must differ.
    for (qsizetype i = 0; i < after.size(); ++i)
        EXPECT_NE(after[i].text(1), before[i].text(1));
}

// The engine cache of these runs: C:\cache\<revision code>\, which keeps the setup's
// own package (C:\setup\setup.msi) after a successful run.
const QString kCacheRoot = QStringLiteral("C:\\cache\\");
// The header's fixed revision code gives this path in advance.
const QString kCachedPackage = QStringLiteral("C:\\cache\\{0B0B0B0B-1111-4222-8333-944455556666}\\setup.msi");

// A run whose "Apply Changes" keeps an engine cache, with the wixl package `name` as
// both the setup's package and the installer's.
bool prepareCachingRun(ScriptRun& run, const QString& name)
{
    AddInstallerCommands(run.ctx.commands);
    BackEndOf(run.ctx).engineCacheRoot = [](bool) { return kCacheRoot; };
    const QString setupPackage = tarn::paths::toNative(QStringLiteral("C:\\setup\\setup.msi"));
    // setup.msi gets the same bytes as the installer's package, so the digests below can be
    // compared.
    return placePackage(name) && QFile::copy(tarn::paths::toNative(ScriptRun::kPackage), setupPackage);
}

QByteArray digest(const QString& nativePath)
{
    QFile f(nativePath);
    // A file that cannot be read gives a fixed text instead of a hash, so comparing it with a
    // present file fails rather than erroring.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<missing>");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result().toHex();
}

// Everything in the cache root but the product's cache folder: what a run left there.
QStringList leftInCacheRoot()
{
    // Hidden and system entries are included so that leftover dot-named copies are counted; only
    // the product's own folder is taken out.
    QStringList out = QDir(tarn::paths::toNative(kCacheRoot)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                                          | QDir::NoDotAndDotDot);
    out.removeAll(QStringLiteral("{0B0B0B0B-1111-4222-8333-944455556666}"));
    return out;
}

// The package and the setup program are copied for the cache while the installer
// runs, and named there only after the installer succeeded: a failed or cancelled run
// leaves neither in the cache and no copy on the way.
TEST(InstallerCommands, OnlyASuccessfulRunLeavesThePackageInTheEngineCache)
{
    // A small shell script that exits 0 is written here and marked executable, then set as
    // ExeFile. This lets the cached copy of the program be compared by bytes and by permissions.
    const QString programWindows = QStringLiteral("C:\\setup\\setup");
    const struct {
        const char* what;
        const char* fixture;
        const char* product;
        bool cancel;
        const char* result;
    } runs[] = {
        {"installed", "demo", "{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E11}", false, "COMPLETE"},
        {"refused by the installer", "custom_action", "{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E22}", false, "ERROR"},
        {"cancelled", "demo", "{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E11}", true, "CANCEL"},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.what);
        ScriptRun run;
        ASSERT_TRUE(prepareCachingRun(run, QString::fromLatin1(r.fixture)));
        const QString program = tarn::paths::toNative(programWindows);
        QFile programFile(program);
        ASSERT_TRUE(programFile.open(QIODevice::WriteOnly) && programFile.write("#!/bin/sh\nexit 0\n") > 0);
        programFile.close();
        ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0755), 0);
        run.ctx.run.ExeFile = programWindows;
        if (r.cancel)
            run.services.cancelState = -1;
        run.run(header(QString::fromLatin1(r.product)) + Cmd("Apply Changes", {"", "RESULT", "TRUE", "FALSE"}));
        const QString trace = run.services.traceLines.join(QLatin1Char('\n'));
        EXPECT_EQ(run.value("RESULT"), QString::fromLatin1(r.result)) << trace.toStdString();
        const QString cached = tarn::paths::toNative(kCachedPackage);
        const QString cachedProgram = QFileInfo(cached).path() + QStringLiteral("/setup");
        // A completed run must leave identical copies of the package and the program, with the
        // same permissions. A failed or cancelled run must leave neither.
        if (QLatin1String(r.result) == QLatin1String("COMPLETE")) {
            EXPECT_EQ(digest(cached), digest(tarn::paths::toNative(QStringLiteral("C:\\setup\\setup.msi"))));
            EXPECT_EQ(digest(cachedProgram), digest(program));
            EXPECT_EQ(QFileInfo(cachedProgram).permissions(), QFileInfo(program).permissions());
        } else {
            EXPECT_FALSE(QFileInfo::exists(cached));
            EXPECT_FALSE(QFileInfo::exists(cachedProgram));
        }
        // In every case nothing else, such as a half-made copy, may be left beside the product
        // folder.
        EXPECT_EQ(leftInCacheRoot(), QStringList()) << trace.toStdString();
    }
}

// A new instance's cache keeps the package as the run edited it (its own product and
// package codes), copied only once the edits are in.
TEST(InstallerCommands, ANewInstanceKeepsItsEditedPackageInItsEngineCache)
{
    ScriptRun run;
    ASSERT_TRUE(prepareCachingRun(run, QStringLiteral("demo")));
    run.run(header(kProduct) + Cmd("Set Variable", {"NEWINSTANCE", "TRUE"}) + Cmd("Transform Instance")
            + Cmd("Apply Changes", {"", "RESULT", "TRUE", "FALSE"}));
    const QString trace = run.services.traceLines.join(QLatin1Char('\n'));
    ASSERT_EQ(run.value("RESULT"), QStringLiteral("COMPLETE")) << trace.toStdString();
    // The cache folder is named by the new instance's revision code, not by the header's code.
    const QString cached = tarn::paths::toNative(kCacheRoot + run.value("REVISIONCODE") + QStringLiteral("\\setup.msi"));
    // Equal to the package as edited in place, which shows the copy was made after the edits.
    EXPECT_EQ(digest(cached), digest(tarn::paths::toNative(ScriptRun::kPackage)));
    auto db = Database::open(cached, Database::Mode::ReadOnly);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->summaryText(9), run.value("REVISIONCODE"));
}

// Copies that killed runs left beside the caches: this account's go, a live run's
// (locked) stays, and another account's or a link stays and is named in the trace log.
TEST(InstallerCommands, CopiesLeftBesideTheEngineCachesAreCheckedBeforeTheyGo)
{
    ScriptRun run;
    ASSERT_TRUE(prepareCachingRun(run, QStringLiteral("demo")));
    const QString root = tarn::paths::toNative(kCacheRoot);
    ASSERT_TRUE(QDir().mkpath(root));
    auto plant = [&](const char* name) {
        const QString path = QDir(root).filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write("half a package") > 0);
        return path;
    };
    // An unlocked leftover: it must be deleted and named in the trace.
    const QString ended = plant(".vaq-package-0000000001");
    const QString live = plant(".vaq-package-0000000002");
    // An exclusive, non-blocking flock is held for the whole run, so this copy counts as belonging
    // to a live run and must be neither deleted nor named.
    const int liveLock = ::open(QFile::encodeName(live).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(liveLock, LOCK_EX | LOCK_NB), 0);
    const QString link = QDir(root).filePath(QStringLiteral(".vaq-package-0000000003"));
    // A symbolic link to the first copy must stay a link, even once its target is gone, and must
    // be named in the trace.
    ASSERT_TRUE(QFile::link(ended, link));
    QString foreign;
    // Only root can give a file to another owner, so the other-account case runs only when the
    // test runs as root.
    if (::geteuid() == 0) {
        foreign = plant(".vaq-package-0000000004");
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    }

    run.run(header(kProduct) + Cmd("Apply Changes", {"", "RESULT", "TRUE", "FALSE"}));
    ::close(liveLock);
    const QString trace = run.services.traceLines.join(QLatin1Char('\n'));
    EXPECT_EQ(run.value("RESULT"), QStringLiteral("COMPLETE")) << trace.toStdString();
    EXPECT_FALSE(QFileInfo::exists(ended));
    EXPECT_TRUE(trace.contains(ended)) << trace.toStdString();
    EXPECT_TRUE(QFileInfo::exists(live));
    EXPECT_FALSE(trace.contains(live)) << trace.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(trace.contains(link)) << trace.toStdString();
    if (!foreign.isEmpty()) {
        EXPECT_TRUE(QFileInfo::exists(foreign));
        EXPECT_TRUE(trace.contains(foreign + QStringLiteral(" alone: a package copy of another account")))
            << trace.toStdString();
    }
    // The leftovers must not stop the real package from reaching its cache.
    EXPECT_EQ(digest(tarn::paths::toNative(kCachedPackage)),
              digest(tarn::paths::toNative(QStringLiteral("C:\\setup\\setup.msi"))));
}

} // namespace
} // namespace tarn::setup
