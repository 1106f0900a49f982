// Whole runs of the installer on the demo package: installed as msiextract unpacks it
// and removed without a trace, with its progress and actions reported; cancelled,
// restarted, refused, patched and advertised.
#include "platform/installer/installer.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "package_fixture.h"
#include "run_fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace tarn::installer {
namespace {

using registry::Root;
using testing::buildPackage;
using testing::DemoKey;
using testing::installed;
using testing::Product;
using testing::readAll;

class InstallerTest : public testing::DemoPackageRun {};

TEST_F(InstallerTest, InstallsWhatTheUnpackerUnpacksThenRemovesIt)
{
    EXPECT_EQ(Installer::queryProductState(Product), state::Unknown);
    const QStringList before = filesUnderRoot();
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("ADDLOCAL"), QStringLiteral("ALL")}}),
              result::Success);

    // The files are byte for byte what msiextract makes of the same package.
    QTemporaryDir extracted;
    QProcess msiextract;
    msiextract.start(QStringLiteral("msiextract"), {QStringLiteral("-C"), extracted.path(), package});
    ASSERT_TRUE(msiextract.waitForFinished(60000));
    ASSERT_EQ(msiextract.exitCode(), 0);
    for (const char* file : {"app.txt", "tool.bin", "docs/readme.txt"}) {
        const QString rel = QString::fromLatin1(file);
        EXPECT_EQ(readAll(installed(QString(rel).replace(QLatin1Char('/'), QLatin1Char('\\')))),
                  readAll(extracted.filePath(QStringLiteral("Program Files/Demo/") + rel)))
            << file;
    }

    EXPECT_EQ(reg->value(Root::LocalMachine, DemoKey, QStringLiteral("Version")), registry::Value::fromString("1.2.3"));
    EXPECT_EQ(reg->value(Root::LocalMachine, DemoKey, QStringLiteral("Count")), registry::Value::fromDWord(42));
    EXPECT_EQ(reg->value(Root::LocalMachine, DemoKey, QStringLiteral("Path")),
              registry::Value::fromString(QStringLiteral("C:\\Program Files\\Demo\\")));
    EXPECT_EQ(reg->value(Root::CurrentUser, DemoKey, QStringLiteral("Menu")), registry::Value::fromDWord(1));
    EXPECT_EQ(Installer::queryProductState(Product), state::Installed);
    EXPECT_EQ(Installer::productInfo(Product, QStringLiteral("ProductName")), QStringLiteral("Demo Product"));
    EXPECT_EQ(Installer::productInfo(Product, QStringLiteral("VersionString")), QStringLiteral("1.2.3"));

    // The shortcut is a desktop entry in the start menu's programs folder; its target is
    // a document, which the entry opens with the desktop's program for it.
    const QString entry = paths::toNative(paths::specialFolderWindows(paths::SpecialFolder::Programs)
                                          + QStringLiteral("\\Demo Product\\Demo App.desktop"));
    EXPECT_TRUE(readAll(entry).contains("\nExec=xdg-open \"" + installed(QStringLiteral("app.txt")).toUtf8() + "\"\n"));

    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}),
              result::Success);
    EXPECT_EQ(Installer::queryProductState(Product), state::Unknown);
    EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("app.txt"))));
    EXPECT_FALSE(QFileInfo::exists(paths::toNative(QStringLiteral("C:\\Program Files\\Demo"))));
    EXPECT_FALSE(reg->keyExists(Root::LocalMachine, DemoKey));
    EXPECT_FALSE(reg->keyExists(Root::CurrentUser, DemoKey));
    EXPECT_EQ(filesUnderRoot(), before);
}

TEST_F(InstallerTest, ReportsActionsAndProgressInTheInstallersRecords)
{
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("ADDLOCAL"), QStringLiteral("ALL")}}),
              result::Success);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.first().first, message::Initialize);
    EXPECT_EQ(messages.last().first, message::Terminate);
    bool masterReset = false, fileData = false, actionStart = false;
    // The files' bytes move the bar while they are unpacked, before they are placed: in
    // steps at each file, adding up to all of them.
    qint64 unpackedTicks = 0;
    int unpackSteps = 0;
    QString phase;
    for (const auto& [type, text] : messages) {
        if (type == message::ActionStart)
            phase = text.section(u' ', 2, 2);
        if (type == message::Progress && text.startsWith(QLatin1String("1: 2 2: ")) && phase == u"UnpackFiles.") {
            unpackedTicks += text.section(u' ', 3, 3).toLongLong();
            ++unpackSteps;
        }
        if (type == message::Progress && text.startsWith(QLatin1String("1: 0 2: ")))
            masterReset = text == QStringLiteral("1: 0 2: %1 3: 0 4: 1 ").arg(70000 + 10 + 11 + 3 * 4096 + 5);
        if (type == message::ActionData && text.startsWith(QLatin1String("File: tool.bin, ")))
            fileData = text.endsWith(QLatin1String("Size: 70000"));
        if (type == message::ActionStart && text.contains(QLatin1String(": InstallFiles. Copying new files")))
            actionStart = text.startsWith(QLatin1String("Action "));
    }
    EXPECT_TRUE(masterReset);
    EXPECT_TRUE(fileData);
    EXPECT_TRUE(actionStart);
    EXPECT_EQ(unpackedTicks, 70000 + 10 + 11);
    EXPECT_GE(unpackSteps, 2) << "the bar moves during the unpacking, not only at its end";

    // A removal's bar first goes through its walk of the product's record, a step with
    // each record, before any action starts; then it starts again and goes a step with
    // each file it takes away (as many ticks as placing one counts): the three files and
    // the shortcut's two desktop entries; and as much again while the files it kept for
    // the roll-back are deleted, once the run is kept, in steps as they go.
    messages.clear();
    phase.clear();
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);
    QStringList removal;
    qint64 finalizeTicks = 0, preparationTicks = 0;
    int finalizeSteps = 0, preparationSteps = 0;
    for (const auto& [type, text] : messages) {
        if (type == message::ActionStart)
            phase = text.section(u' ', 2, 2);
        if (type == message::Progress && text.startsWith(QLatin1String("1: 0 2: ")))
            removal << QStringLiteral("total ") + text.section(u' ', 3, 3);
        if (type == message::ActionData && phase == u"RemoveFiles.")
            removal << text;
        if (type == message::Progress && text.startsWith(QLatin1String("1: 2 2: ")) && phase.isEmpty()) {
            preparationTicks += text.section(u' ', 3, 3).toLongLong();
            ++preparationSteps;
        }
        if (type == message::Progress && text.startsWith(QLatin1String("1: 2 2: ")) && !phase.isEmpty()
            && phase != u"InstallFinalize.")
            removal << phase + QStringLiteral(" +") + text.section(u' ', 3, 3);
        if (type == message::Progress && text.startsWith(QLatin1String("1: 2 2: ")) && phase == u"InstallFinalize.") {
            finalizeTicks += text.section(u' ', 3, 3).toLongLong();
            ++finalizeSteps;
        }
    }
    ASSERT_GE(removal.size(), 2);
    EXPECT_EQ(removal.takeFirst(), QStringLiteral("total %1").arg(preparationTicks)) << "the walk's bar ends full";
    EXPECT_EQ(preparationSteps, preparationTicks) << "a step with each record";
    EXPECT_EQ(removal.join(u'|').toStdString(),
              "total 40960|File: app.txt|RemoveFiles. +4096|File: tool.bin|RemoveFiles. +4096|File: readme.txt|"
              "RemoveFiles. +4096|File: Demo App.desktop|RemoveFiles. +4096|File: demo-product-demo-app.desktop|"
              "RemoveFiles. +4096");
    EXPECT_EQ(finalizeTicks, 5 * 4096);
    EXPECT_GE(finalizeSteps, 5) << "the bar moves while the kept files are deleted, not at once";
}

TEST_F(InstallerTest, CancelLeavesNothingHalfInstalled)
{
    const QStringList before = filesUnderRoot();
    int files = 0;
    answer = [&](unsigned type, const QString&) {
        // Cancel after the second file is in place.
        return type == message::ActionData && ++files == 3 ? IdCancel : IdOk;
    };
    EXPECT_EQ(installer.installProduct(package, {{QStringLiteral("ADDLOCAL"), QStringLiteral("ALL")}}),
              result::UserExit);
    EXPECT_EQ(filesUnderRoot(), before);
    EXPECT_FALSE(reg->keyExists(Root::LocalMachine, DemoKey));
    EXPECT_EQ(Installer::queryProductState(Product), state::Unknown);

    // A cancelled removal keeps the product whole.
    answer = nullptr;
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("ADDLOCAL"), QStringLiteral("ALL")}}),
              result::Success);
    const QByteArray tool = readAll(installed(QStringLiteral("tool.bin")));
    answer = [](unsigned type, const QString& text) {
        return type == message::ActionStart && text.contains(QLatin1String("Unregistering product")) ? IdCancel : IdOk;
    };
    EXPECT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}),
              result::UserExit);
    EXPECT_EQ(readAll(installed(QStringLiteral("tool.bin"))), tool);
    EXPECT_EQ(reg->value(Root::LocalMachine, DemoKey, QStringLiteral("Count")), registry::Value::fromDWord(42));
    EXPECT_EQ(Installer::queryProductState(Product), state::Installed);
}

TEST_F(InstallerTest, CustomActionsFailNamingTheAction)
{
    // A custom action that runs only at removal refuses the package as early as one that
    // runs at installation: otherwise the product could never be removed.
    const struct {
        const char* fixture;
        const char* action;
        const char* file;
    } packages[] = {
        {"custom_action", "RunHelper", "C:\\Program Files\\Custom\\app.txt"},
        {"removal_action", "CleanUp", "C:\\Program Files\\Removal\\app.txt"},
    };
    const QStringList before = filesUnderRoot();
    for (const auto& p : packages) {
        SCOPED_TRACE(p.fixture);
        const QString custom = buildPackage(QString::fromLatin1(p.fixture), work.path());
        ASSERT_FALSE(custom.isEmpty());
        messages.clear();
        EXPECT_EQ(installer.installProduct(custom, {}), result::InstallFailure);
        bool named = false;
        for (const auto& [type, text] : messages)
            named = named || (type == message::Error && text.contains(QLatin1String(p.action)));
        EXPECT_TRUE(named);
        EXPECT_FALSE(QFileInfo::exists(paths::toNative(QString::fromLatin1(p.file))));
        EXPECT_EQ(filesUnderRoot(), before);
    }
}

TEST_F(InstallerTest, RestartAndBadPackagesHaveTheirCodes)
{
    EXPECT_EQ(installer.installProduct(package, {{QStringLiteral("REBOOT"), QStringLiteral("Force")}}),
              result::RestartRequired);
    EXPECT_EQ(Installer::queryProductState(Product), state::Installed);
    EXPECT_EQ(installer.installProduct(QDir(work.path()).filePath(QStringLiteral("none.msi")), {}),
              result::PackageOpenFailed);
    EXPECT_EQ(Installer::queryProductState(QStringLiteral("not a code")), state::Unknown);
}

TEST_F(InstallerTest, APatchReplacesTheInstalledProductsFilesAndValues)
{
    const QString patch = buildPackage(QStringLiteral("demo_patch"), work.path());
    ASSERT_FALSE(patch.isEmpty());
    const QStringList before = filesUnderRoot();
    // Only an installed product takes its patch; nothing changes otherwise.
    EXPECT_EQ(installer.applyPatch(patch, {{QStringLiteral("ADDLOCAL"), QStringLiteral("ALL")}}),
              result::PatchTargetNotFound);
    EXPECT_EQ(filesUnderRoot(), before);
    EXPECT_EQ(installer.applyPatch(QDir(work.path()).filePath(QStringLiteral("none.msp")), {}),
              result::PatchPackageOpenFailed);

    ASSERT_EQ(installer.installProduct(package, {}), result::Success);
    const QString packageCode = Installer::productInfo(Product, QStringLiteral("PackageCode"));
    const QByteArray tool = readAll(installed(QStringLiteral("tool.bin")));
    ASSERT_EQ(installer.applyPatch(patch, {{QStringLiteral("ADDLOCAL"), QStringLiteral("ALL")}}), result::Success);
    EXPECT_EQ(readAll(installed(QStringLiteral("app.txt"))), readAll(testing::fixtureFolder() + "/files/app_v2.txt"));
    EXPECT_EQ(readAll(installed(QStringLiteral("tool.bin"))), tool);
    EXPECT_TRUE(QFileInfo::exists(installed(QStringLiteral("docs\\readme.txt")))); // ADDLOCAL=ALL
    EXPECT_EQ(reg->value(Root::LocalMachine, DemoKey, QStringLiteral("Version")), registry::Value::fromString("1.2.4"));
    EXPECT_EQ(Installer::queryProductState(Product), state::Installed);
    // The product keeps its own package code; the patch is listed with it.
    EXPECT_EQ(Installer::productInfo(Product, QStringLiteral("PackageCode")), packageCode);
    const auto patches = reg->value(Root::LocalMachine,
                                    QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\Products\\")
                                        + Product,
                                    QStringLiteral("Patches"));
    ASSERT_TRUE(patches);
    EXPECT_EQ(patches->strings.size(), 1);
    EXPECT_NE(patches->strings.value(0), packageCode);

    // The patched product is removed whole with its own package.
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);
    EXPECT_EQ(filesUnderRoot(), before);
    EXPECT_FALSE(reg->keyExists(Root::LocalMachine, DemoKey));
}

TEST_F(InstallerTest, AnAdvertisedProductInstallsNothingUntilAddedLocally)
{
    const QStringList before = filesUnderRoot();
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("ADVERTISE"), QStringLiteral("ALL")}}),
              result::Success);
    EXPECT_EQ(Installer::queryProductState(Product), state::Advertised);
    EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("app.txt"))));
    EXPECT_FALSE(reg->keyExists(Root::LocalMachine, DemoKey));

    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("ADDLOCAL"), QStringLiteral("ALL")},
                                                 {QStringLiteral("ADVERTISE"), QString()}}),
              result::Success);
    EXPECT_EQ(Installer::queryProductState(Product), state::Installed);
    EXPECT_TRUE(QFileInfo::exists(installed(QStringLiteral("app.txt"))));
    EXPECT_EQ(reg->value(Root::LocalMachine, DemoKey, QStringLiteral("Count")), registry::Value::fromDWord(42));

    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);
    EXPECT_EQ(filesUnderRoot(), before);
}

// The tables' keys count case: a component, file or feature whose key differs from
// another's only in case is a row of its own, in what the run installs, in the texts
// that name it ("[#doc]", "[$part]") and in what a removal names.
TEST_F(InstallerTest, KeysThatDifferOnlyInCaseNameRowsOfTheirOwn)
{
    const QString keysByCase = buildPackage(QStringLiteral("keys_by_case"), work.path());
    ASSERT_FALSE(keysByCase.isEmpty());
    const auto inProduct = [](const char* relative) {
        return QStringLiteral("C:\\Program Files\\Keys By Case\\") + QString::fromLatin1(relative);
    };
    const QString key = QStringLiteral("Software\\DemoMaker\\KeysByCase");
    const auto valueOf = [&](const char* name) {
        const std::optional<registry::Value> v = reg->value(Root::LocalMachine, key, QString::fromLatin1(name));
        return v ? v->text : QStringLiteral("<missing>");
    };
    const auto fixture = [](const char* name) {
        return readAll(testing::fixtureFolder() + QStringLiteral("/files/") + QString::fromLatin1(name));
    };
    ASSERT_EQ(installer.installProduct(keysByCase, {}), result::Success);
    EXPECT_EQ(readAll(paths::toNative(inProduct("Upper\\upper.txt"))), fixture("app.txt"));
    EXPECT_EQ(readAll(paths::toNative(inProduct("Lower\\lower.txt"))), fixture("readme.txt"));
    EXPECT_EQ(valueOf("lower"), inProduct("Lower\\lower.txt"));
    EXPECT_EQ(valueOf("lowerFolder"), inProduct("Lower\\"));
    EXPECT_EQ(valueOf("upper"), inProduct("Upper\\upper.txt"));

    ASSERT_EQ(installer.installProduct(keysByCase, {{QStringLiteral("REMOVE"), QStringLiteral("main")}}),
              result::Success);
    EXPECT_FALSE(QFileInfo::exists(paths::toNative(inProduct("Lower\\lower.txt"))));
    EXPECT_TRUE(QFileInfo::exists(paths::toNative(inProduct("Upper\\upper.txt"))));
    EXPECT_EQ(valueOf("upper"), QStringLiteral("<missing>"));
    EXPECT_EQ(valueOf("lower"), inProduct("Lower\\lower.txt"));
}

} // namespace
} // namespace tarn::installer
