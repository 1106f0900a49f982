// What a repair (and an installation over files already there) keeps: the file
// versioning rules and the letters of REINSTALLMODE, on real packages built with wixl.
#include "platform/installer/installer.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "package_fixture.h"
#include "package_rows.h"
#include "tests/setup/fileutil/pe_image.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>

#include <optional>

namespace tarn::installer {
namespace {

using registry::Root;
using testing::buildPackage;
using testing::edit;
using testing::readAll;
using testing::writeAll;

const QByteArray Notes = "the package's notes\n";
const setup::testing::PeVersion Shipped{1, 1, 0, 14, 1033};

QString installedFile(const char* name)
{
    return paths::toNative(QStringLiteral("C:\\Program Files\\Versioning\\") + QString::fromLatin1(name));
}

// A library of the given version; the marker tells one build of a version from another.
QByteArray library(setup::testing::PeVersion version, const QByteArray& marker = {})
{
    return setup::testing::BuildPeImage(version) + marker;
}

ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

class InstallerVersioningTest : public testing::MachineRootFixture {
protected:
    // Builds versioning.wxs in its own folder of the work folder, with the files given.
    QString buildVersioning(const QString& name, const QByteArray& notes)
    {
        const QString folder = QDir(work.path()).filePath(name);
        if (!QDir().mkpath(folder) || !writeAll(folder + QStringLiteral("/library.dll"), library(Shipped))
            || !writeAll(folder + QStringLiteral("/notes.txt"), notes)
            || !QFile::copy(testing::fixtureFolder() + QStringLiteral("/versioning.wxs"),
                            folder + QStringLiteral("/versioning.wxs"))) {
            ADD_FAILURE() << "cannot write the package's files in " << folder.toStdString();
            return {};
        }
        QProcess wixl;
        wixl.setWorkingDirectory(folder);
        wixl.start(QStringLiteral("wixl"), {QStringLiteral("-o"), QStringLiteral("versioning.msi"),
                                            QStringLiteral("versioning.wxs")});
        if (!wixl.waitForFinished(60000) || wixl.exitCode() != 0) {
            ADD_FAILURE() << "wixl failed: " << wixl.readAllStandardError().toStdString();
            return {};
        }
        const QString package = folder + QStringLiteral("/versioning.msi");
        edit(package, {{QStringLiteral("UPDATE `File` SET `Version` = ?, `Language` = ? WHERE `File` = ?"),
                        {"1.1.0.14", "1033", "Library"}}});
        return package;
    }

    unsigned install(const QString& package, const PropertyList& properties)
    {
        errors.clear();
        installer.setExternalUi(
            [this](unsigned type, const QString& text) {
                if ((type & 0xFF000000u) == message::Error)
                    errors.append(text);
                return IdOk;
            },
            0x7FDF);
        return installer.installProduct(package, properties);
    }
    unsigned repair(const QString& package, const QString& mode)
    {
        return install(package, {{QStringLiteral("REINSTALL"), QStringLiteral("ALL")},
                                 {QStringLiteral("REINSTALLMODE"), mode}});
    }

    Installer installer;
    QStringList errors;
};

// Each case installs the package, changes the file that stands at one of its files'
// places (another build, a line added, or nothing left), then repairs with a mode: the
// file there is either the package's again or stays as it was found.
TEST_F(InstallerVersioningTest, ARepairReplacesAFileOnlyWhenTheRulesAndTheModeSaySo)
{
    const QString package = buildVersioning(QStringLiteral("shipped"), Notes);
    ASSERT_FALSE(package.isEmpty());
    // The package's library asks for its checksum to be verified ("c"); the test's
    // program images carry none, so with "c" it never holds.
    edit(package, {{QStringLiteral("UPDATE `File` SET `Attributes` = ? WHERE `File` = ?"), {0x400, "Library"}}});
    const std::optional<QByteArray> missing;
    const struct {
        const char* what;
        const char* file;
        std::optional<QByteArray> found; // what the test leaves at the file's place
        const char* packageLanguages;    // of the package's library
        const char* mode;
        bool replaced;
    } cases[] = {
        {"a newer version stays", "library.dll", library({1, 2, 0, 0}), "1033", "omus", false},
        {"an older version is replaced", "library.dll", library({1, 0, 0, 0}), "1033", "omus", true},
        {"an equal version stays", "library.dll", library(Shipped, "other build"), "1033", "omus", false},
        {"an equal version is replaced with e", "library.dll", library(Shipped, "other build"), "1033", "emus", true},
        {"an older version stays with p", "library.dll", library({1, 0, 0, 0}), "1033", "pmus", false},
        {"a newer version is replaced with d", "library.dll", library({1, 2, 0, 0}), "1033", "dmus", true},
        {"a newer version is replaced with a", "library.dll", library({1, 2, 0, 0}), "1033", "amus", true},
        {"a newer version is replaced when its checksum does not hold, with c", "library.dll", library({1, 2, 0, 0}),
         "1033", "cmus", true},
        {"an equal version in another language gives way to the product's", "library.dll",
         library({1, 1, 0, 14, 1031}), "1033", "omus", true},
        {"an equal language-neutral version gives way to one with a language", "library.dll",
         library({1, 1, 0, 14, 0}), "1033", "omus", true},
        {"an equal version stays against one not in the product's language", "library.dll", library(Shipped, "x"),
         "1031", "omus", false},
        {"a versioned file replaces an unversioned one", "library.dll", QByteArray("a text\n"), "1033", "omus", true},
        {"a missing versioned file comes back, with p too", "library.dll", missing, "1033", "pmus", true},
        {"an unversioned file the user changed stays", "notes.txt", Notes + "the user's line\n", "1033", "omus", false},
        {"an unversioned file the user changed stays with e and d", "notes.txt", Notes + "the user's line\n", "1033",
         "edmus", false},
        {"an unversioned file the user changed is replaced with a", "notes.txt", Notes + "the user's line\n", "1033",
         "amus", true},
        {"a missing unversioned file comes back, with p too", "notes.txt", missing, "1033", "pmus", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir caseRoot;
        qputenv("TARN_ROOT", caseRoot.path().toUtf8());
        edit(package, {{QStringLiteral("UPDATE `File` SET `Language` = ? WHERE `File` = ?"),
                        {c.packageLanguages, "Library"}}});
        ASSERT_EQ(install(package, {}), result::Success) << errors.join('\n').toStdString();
        const QString place = installedFile(c.file);
        const QByteArray shipped = readAll(place);
        if (c.found)
            ASSERT_TRUE(writeAll(place, *c.found));
        else
            ASSERT_TRUE(QFile::remove(place));
        ASSERT_EQ(repair(package, QString::fromLatin1(c.mode)), result::Success) << errors.join('\n').toStdString();
        EXPECT_EQ(readAll(place), c.replaced ? shipped : c.found.value_or("<missing>"));
        // A changed text file stays at the next repair too, which reads the record this
        // one left.
        if (!c.replaced && place == installedFile("notes.txt")) {
            ASSERT_EQ(repair(package, QStringLiteral("omus")), result::Success) << errors.join('\n').toStdString();
            EXPECT_EQ(readAll(place), *c.found);
        }
    }
}

// A companion file (its Version names another File row) goes as its parent goes,
// whatever became of it: it comes with the package's parent wherever that would come,
// over an older parent or one of the same version and language, and stays only beside
// a newer parent (which d replaces too).
TEST_F(InstallerVersioningTest, ACompanionFileGoesAsItsParentGoes)
{
    const QString package = buildVersioning(QStringLiteral("companion"), Notes);
    ASSERT_FALSE(package.isEmpty());
    edit(package, {{QStringLiteral("UPDATE `File` SET `Version` = ? WHERE `File` = ?"), {"Library", "Notes"}}});
    const struct {
        const char* what;
        setup::testing::PeVersion parent;
        const char* mode;
        bool replaced;
    } cases[] = {
        {"beside a newer parent", {1, 2, 0, 0}, "omus", false},
        {"with the package's parent over an older one", {1, 0, 0, 0}, "omus", true},
        {"beside a parent of the package's version and language", Shipped, "omus", true},
        {"beside a parent of the package's version and language, with d", Shipped, "dmus", true},
        {"beside a newer parent, with d", {1, 2, 0, 0}, "dmus", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir caseRoot;
        qputenv("TARN_ROOT", caseRoot.path().toUtf8());
        ASSERT_EQ(install(package, {}), result::Success) << errors.join('\n').toStdString();
        ASSERT_TRUE(writeAll(installedFile("library.dll"), library(c.parent)));
        ASSERT_TRUE(writeAll(installedFile("notes.txt"), "the user's notes\n"));
        ASSERT_EQ(repair(package, QString::fromLatin1(c.mode)), result::Success) << errors.join('\n').toStdString();
        EXPECT_EQ(readAll(installedFile("notes.txt")), c.replaced ? Notes : QByteArray("the user's notes\n"));
    }
}

// An unversioned file the user left alone is the package's: a repair from a later build
// of the package (a minor update) gives it the new bytes, while the one the user changed
// stays. A removal takes the changed file too, and a new installation gives the
// package's again.
TEST_F(InstallerVersioningTest, AnUnchangedFileTakesTheNewBuildsBytesAndARemovalTakesAChangedOne)
{
    const QString first = buildVersioning(QStringLiteral("first"), Notes);
    const QString second = buildVersioning(QStringLiteral("second"), "the second build's notes\n");
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    const QString notes = installedFile("notes.txt");

    ASSERT_EQ(install(first, {}), result::Success) << errors.join('\n').toStdString();
    ASSERT_EQ(repair(second, QStringLiteral("vomus")), result::Success) << errors.join('\n').toStdString();
    EXPECT_EQ(readAll(notes), "the second build's notes\n");

    ASSERT_TRUE(writeAll(notes, "the user's notes\n"));
    ASSERT_EQ(repair(first, QStringLiteral("vomus")), result::Success) << errors.join('\n').toStdString();
    EXPECT_EQ(readAll(notes), "the user's notes\n");

    ASSERT_EQ(install(first, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success)
        << errors.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(notes));
    ASSERT_EQ(install(first, {}), result::Success) << errors.join('\n').toStdString();
    EXPECT_EQ(readAll(notes), Notes);
}

// A package that gives a file's hash (MsiFileHash, which wixl writes for every
// unversioned file) spares the copy of a file that already holds those bytes; without
// it an unchanged file is put in place again.
TEST_F(InstallerVersioningTest, AFileThatHoldsThePackagesHashIsNotCopiedAgain)
{
    for (const bool hashed : {true, false}) {
        SCOPED_TRACE(hashed ? "with the hash" : "without it");
        QTemporaryDir caseRoot;
        qputenv("TARN_ROOT", caseRoot.path().toUtf8());
        const QString package = buildVersioning(hashed ? QStringLiteral("hashed") : QStringLiteral("plain"), Notes);
        ASSERT_FALSE(package.isEmpty());
        if (!hashed)
            edit(package, {{QStringLiteral("DELETE FROM `MsiFileHash` WHERE `File_` = ?"), {"Notes"}}});
        ASSERT_EQ(install(package, {}), result::Success) << errors.join('\n').toStdString();
        const QString notes = installedFile("notes.txt");
        const ino_t before = inodeOf(notes);
        ASSERT_EQ(repair(package, QStringLiteral("omus")), result::Success) << errors.join('\n').toStdString();
        EXPECT_EQ(readAll(notes), Notes);
        EXPECT_EQ(inodeOf(notes) == before, hashed);
    }
}

// A patch's files survive a repair from the product's own package: the patched text
// file is not the product package's to take back.
TEST_F(InstallerVersioningTest, APatchedFileSurvivesARepair)
{
    const QString demo = buildPackage(QStringLiteral("demo"), work.path());
    const QString patch = buildPackage(QStringLiteral("demo_patch"), work.path());
    ASSERT_FALSE(demo.isEmpty());
    ASSERT_FALSE(patch.isEmpty());
    const QString app = paths::toNative(QStringLiteral("C:\\Program Files\\Demo\\app.txt"));
    ASSERT_EQ(install(demo, {{QStringLiteral("ADDLOCAL"), QStringLiteral("ALL")}}), result::Success);
    ASSERT_EQ(installer.applyPatch(patch, {{QStringLiteral("ADDLOCAL"), QStringLiteral("ALL")}}), result::Success);
    const QByteArray patched = readAll(testing::fixtureFolder() + QStringLiteral("/files/app_v2.txt"));
    ASSERT_EQ(readAll(app), patched);
    ASSERT_EQ(repair(demo, QStringLiteral("vomus")), result::Success) << errors.join('\n').toStdString();
    EXPECT_EQ(readAll(app), patched);
    // A lost file comes back, as the product's package has it.
    ASSERT_TRUE(QFile::remove(app));
    ASSERT_EQ(repair(demo, QStringLiteral("vomus")), result::Success) << errors.join('\n').toStdString();
    EXPECT_EQ(readAll(app), readAll(testing::fixtureFolder() + QStringLiteral("/files/app.txt")));
}

// The letters beside the files: a registry value the product wrote is written again
// only when the mode names its hive ("m" for HKEY_LOCAL_MACHINE), a shortcut only with
// "s", the kept package only with "v"; what is missing always comes back. A letter that
// means nothing fails the run before anything is done.
TEST_F(InstallerVersioningTest, RegistryShortcutsAndTheKeptPackageAreRewrittenOnlyWhenTheModeSays)
{
    const QString demo = buildPackage(QStringLiteral("demo"), work.path());
    ASSERT_FALSE(demo.isEmpty());
    ASSERT_EQ(install(demo, {}), result::Success) << errors.join('\n').toStdString();
    registry::Registry reg;
    const QString key = QStringLiteral("Software\\DemoMaker\\Demo");
    const auto version = [&] {
        const auto v = reg.value(Root::LocalMachine, key, QStringLiteral("Version"));
        return v ? v->text : QStringLiteral("<unset>");
    };
    const QString entry = paths::toNative(paths::specialFolderWindows(paths::SpecialFolder::Programs)
                                          + QStringLiteral("\\Demo Product\\Demo App.desktop"));
    const QByteArray shippedEntry = readAll(entry);
    const QString kept = paths::toNative(
        Installer::productInfo(QStringLiteral("{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E11}"), QStringLiteral("LocalPackage")));
    const ino_t keptCopy = inodeOf(kept);
    ASSERT_NE(keptCopy, ino_t(0));

    ASSERT_TRUE(reg.setValue(Root::LocalMachine, key, QStringLiteral("Version"), registry::Value::fromString("mine")));
    ASSERT_TRUE(writeAll(entry, "mine"));
    ASSERT_EQ(repair(demo, QStringLiteral("ou")), result::Success) << errors.join('\n').toStdString();
    EXPECT_EQ(version(), QStringLiteral("mine"));
    EXPECT_EQ(readAll(entry), "mine");
    EXPECT_EQ(inodeOf(kept), keptCopy);

    ASSERT_EQ(repair(demo, QStringLiteral("omsv")), result::Success) << errors.join('\n').toStdString();
    EXPECT_EQ(version(), QStringLiteral("1.2.3"));
    EXPECT_EQ(readAll(entry), shippedEntry);
    EXPECT_NE(inodeOf(kept), keptCopy);

    ASSERT_TRUE(reg.deleteValue(Root::LocalMachine, key, QStringLiteral("Version")));
    ASSERT_TRUE(QFile::remove(entry));
    ASSERT_EQ(repair(demo, QStringLiteral("o")), result::Success) << errors.join('\n').toStdString();
    EXPECT_EQ(version(), QStringLiteral("1.2.3"));
    EXPECT_EQ(readAll(entry), shippedEntry);

    EXPECT_EQ(repair(demo, QStringLiteral("omxs")), result::InstallFailure);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QLatin1String("REINSTALLMODE holds the letter x"))) << errors[0].toStdString();
}

} // namespace
} // namespace tarn::installer
