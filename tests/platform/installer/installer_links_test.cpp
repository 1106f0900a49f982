// A machine root only root can change, whose drive C: a script opened to another account
// (as the permission commands can), into which an administrator installs: no
// installation, repair or removal reaches anything through that account's links (each
// is refused, naming the path, and nothing outside the root changes), the running
// account's own links keep working, and what an installation for all users writes is
// readable by every account, with an edited file keeping its owner and mode.
#include "platform/installer/installer.h"
#include "platform/paths/machine_root_access.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "package_fixture.h"
#include "package_rows.h"
#include "tests/support/local_user.h"
#include "tests/support/test_files.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <ios>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::installer {
namespace {

using tarn::testing::ActingAs;
using tarn::testing::LocalUser;
using testing::buildPackage;
using testing::edit;
using testing::readAll;
using testing::Statement;

const QString Gadget = QStringLiteral("{8D4F2B6A-1C3E-4F5A-9B7C-2E4D6F8A0B21}");

// The gadget fixture's rows beside its files: an INI file it makes in its folder and one
// it edits in the Windows folder, copies of its program and of a file found on the
// machine, and a file type.
QList<Statement> gadgetRows()
{
    QList<Statement> rows = {{testing::CreateIniFile, {}}, {testing::CreateDuplicateFile, {}}, {testing::CreateMoveFile, {}}};
    for (const QString& create : testing::CreateFileTypeTables)
        rows.append({create, {}});
    const QString ini = QStringLiteral("INSERT INTO `IniFile` (`IniFile`, `FileName`, `DirProperty`, `Section`, `Key`, "
                                       "`Value`, `Action`, `Component_`) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    rows += {
        {ini, {"Own", "gadget.ini", "INSTALLDIR", "Main", "Path", "[INSTALLDIR]", 0, "MainComp"}},
        {ini, {"Shared", "shared.ini", QVariant(), "Apps", "Gadget", "1", 0, "MainComp"}},
        {QStringLiteral("INSERT INTO `DuplicateFile` (`FileKey`, `Component_`, `File_`, `DestName`, `DestFolder`) "
                        "VALUES (?, ?, ?, ?, ?)"),
         {"GadgetCopy", "MainComp", "GadgetSh", "gadget-copy.sh", QVariant()}},
        {QStringLiteral("INSERT INTO `MoveFile` (`FileKey`, `Component_`, `SourceName`, `DestName`, `SourceFolder`, "
                        "`DestFolder`, `Options`) VALUES (?, ?, ?, ?, ?, ?, ?)"),
         {"Notes", "MainComp", "notes.txt", QVariant(), "IncomingDir", "INSTALLDIR", 0}},
        {QStringLiteral("INSERT INTO `Property` (`Property`, `Value`) VALUES (?, ?)"), {"IncomingDir", "C:\\incoming\\"}},
        {QStringLiteral("INSERT INTO `ProgId` (`ProgId`, `Description`) VALUES (?, ?)"),
         {"Gadget.Document", "Gadget Document"}},
        {QStringLiteral("INSERT INTO `Extension` (`Extension`, `Component_`, `ProgId_`, `MIME_`, `Feature_`) "
                        "VALUES (?, ?, ?, ?, ?)"),
         {"gdoc", "MainComp", "Gadget.Document", "application/x-gadget-document", "Main"}},
        {QStringLiteral("INSERT INTO `Verb` (`Extension_`, `Verb`, `Sequence`, `Command`, `Argument`) VALUES (?, ?, ?, "
                        "?, ?)"),
         {"gdoc", "open", 1, "&Open", "\"%1\""}},
        {QStringLiteral("INSERT INTO `MIME` (`ContentType`, `Extension_`) VALUES (?, ?)"),
         {"application/x-gadget-document", "gdoc"}},
    };
    return rows;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class InstallerLinksTest : public testing::MachineRootFixture {
protected:
    void SetUp() override
    {
        MachineRootFixture::SetUp();
        package = buildPackage(QStringLiteral("gadget"), work.path());
        ASSERT_FALSE(package.isEmpty());
        edit(package, gadgetRows());
        installer.setExternalUi(
            [this](unsigned type, const QString& text) {
                if ((type & 0xFF000000u) == message::Error)
                    errors.append(text);
                return IdOk;
            },
            0x7FDF);
        savedData = qgetenv("XDG_DATA_HOME");
        savedDirs = qgetenv("XDG_DATA_DIRS");
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", savedData);
        qputenv("XDG_DATA_DIRS", savedDirs);
        MachineRootFixture::TearDown();
    }

    // A fresh machine root (and desktop data folders) for one case, with the folders the
    // rows name and the files they find there.
    void useRoot(const QString& path, const QString& desktop)
    {
        qputenv("TARN_ROOT", QFile::encodeName(path));
        qputenv("XDG_DATA_HOME", QFile::encodeName(desktop + QStringLiteral("/user")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(desktop + QStringLiteral("/system")));
        ASSERT_TRUE(QDir().mkpath(desktop + QStringLiteral("/system/applications")));
        for (const QString& folder : {programFiles(), windows(), incoming()})
            ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(writeFile(incoming() + QStringLiteral("/notes.txt"), "notes"));
        ASSERT_TRUE(writeFile(windows() + QStringLiteral("/shared.ini"), "[Apps]\r\nOther=1\r\n"));
    }

    static QString programFiles() { return paths::specialFolder(paths::SpecialFolder::ProgramFiles); }
    static QString windows() { return paths::specialFolder(paths::SpecialFolder::Windows); }
    static QString incoming() { return paths::toNative(QStringLiteral("C:\\incoming")); }
    static QString product() { return programFiles() + QStringLiteral("/Gadget Basic"); }

    unsigned install(const PropertyList& properties = {}) { return installer.installProduct(package, properties); }

    QString package;
    Installer installer;
    QStringList errors;
    QByteArray savedData, savedDirs;
};

// Hands every folder and file under `folder` (itself too) to the account.
void giveTo(const QString& folder, const LocalUser& user)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList all{folder};
    while (it.hasNext())
        all.append(it.next());
    for (const QString& path : all)
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), user.uid(), user.gid()), 0) << path.toStdString();
}

// The root stays root's alone (a root another account could change is refused); its
// drive C: and everything in it are handed to the account, as a script's permission
// commands can open them.
void openDriveCTo(const QString& root, const LocalUser& user)
{
    ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0755), 0);
    giveTo(root + QStringLiteral("/drive_c"), user);
}

// As the owner of drive C:: a link at `at` to `to`. The folders on the way become the owner's
// own; one the installation made is moved aside first (the owner may rename what lies
// in its folders).
void plantLink(const QString& at, const QString& to, const LocalUser& owner)
{
    const ActingAs attacker(owner);
    ASSERT_TRUE(attacker.ok());
    QString path = paths::machineRoot();
    const QStringList parts = paths::PathBelowMachineRoot(at).split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        path += QLatin1Char('/') + parts[i];
        const QByteArray name = QFile::encodeName(path);
        struct stat st {};
        const bool there = ::lstat(name.constData(), &st) == 0;
        const bool last = i + 1 == parts.size();
        if (there && (last || st.st_uid != owner.uid() || !S_ISDIR(st.st_mode))) {
            ASSERT_EQ(::rename(name.constData(), (name + ".moved").constData()), 0) << std::strerror(errno);
        }
        if (last) {
            ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), name.constData()), 0) << std::strerror(errno);
        } else if (!there || st.st_uid != owner.uid() || !S_ISDIR(st.st_mode)) {
            ASSERT_EQ(::mkdir(name.constData(), 0755), 0) << std::strerror(errno);
        }
    }
}

// The owner of drive C: turns a folder, a file, an INI file or a copy's target into a link
// to root's own files, before an installation, a repair or a removal: each is refused
// with 1603, naming the path and why, and nothing the link leads to changes.
TEST_F(InstallerLinksTest, LinksOfTheRootsOwnerAreRefusedAtInstallationRepairAndRemoval)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "installing as root into a second account's machine root needs root";
    const LocalUser owner(QStringLiteral("l"));
    if (!owner.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    // Root's own files, which no one else may change.
    const QString victim = work.filePath(QStringLiteral("victim"));
    ASSERT_TRUE(QDir().mkpath(victim + QStringLiteral("/lib/data")));
    ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0700), 0);
    for (const char* name : {"readme.txt", "shared.ini", "gadget-copy.sh", "lib/data/data.txt"})
        ASSERT_TRUE(writeFile(victim + QLatin1Char('/') + QLatin1String(name), QByteArray("root's ") + name));

    enum Phase { Installation, Repair, Removal };
    struct Case {
        const char* what;
        const char* link; // below the product's folder, or a Windows path
        const char* leadsTo; // in the victim folder
    };
    const Case cases[] = {
        {"the product's folder", "", ""},
        {"a nested folder", "lib", "lib"},
        {"a file", "readme.txt", "readme.txt"},
        {"an INI file", "C:\\Windows\\shared.ini", "shared.ini"},
        {"a copy's target", "gadget-copy.sh", "gadget-copy.sh"},
    };
    const QMap<QString, QByteArray> untouched = tarn::test::TestTreeEntries(victim);
    for (const Case& c : cases) {
        for (const Phase phase : {Installation, Repair, Removal}) {
            const char* phaseName = phase == Installation ? "installation" : phase == Repair ? "repair" : "removal";
            SCOPED_TRACE(std::string(c.what) + " at the " + phaseName);
            QTemporaryDir caseRoot;
            ASSERT_TRUE(caseRoot.isValid());
            const QString desktop = work.filePath(QStringLiteral("desktop-%1-%2").arg(QLatin1String(c.what)).arg(phase));
            useRoot(caseRoot.path(), desktop);
            openDriveCTo(caseRoot.path(), owner);
            if (phase != Installation) {
                ASSERT_EQ(install(), result::Success) << errors.join('\n').toStdString();
            }
            errors.clear();
            const QString at = QByteArray(c.link).startsWith("C:") ? paths::toNative(QString::fromLatin1(c.link))
                               : *c.link ? product() + QLatin1Char('/') + QLatin1String(c.link)
                                         : product();
            plantLink(at, victim + QLatin1Char('/') + QLatin1String(c.leadsTo), owner);
            const PropertyList properties = phase == Repair    ? PropertyList{{QStringLiteral("REINSTALL"), QStringLiteral("ALL")}}
                                            : phase == Removal ? PropertyList{{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}
                                                               : PropertyList{};
            EXPECT_EQ(install(properties), result::InstallFailure);
            const QString said = errors.join('\n');
            EXPECT_TRUE(said.contains(at) && said.contains(QLatin1String("it is a link of another account")))
                << said.toStdString();
            EXPECT_EQ(tarn::test::TestTreeEntries(victim), untouched);
            EXPECT_EQ(Installer::queryProductState(Gadget), phase == Installation ? state::Unknown : state::Installed);
        }
    }
}

// A program folder the running account moved elsewhere and linked back keeps working:
// installed into, repaired and removed through the link.
TEST_F(InstallerLinksTest, TheRunningAccountsOwnLinkIsFollowed)
{
    useRoot(root.path(), work.filePath(QStringLiteral("desktop")));
    const QString elsewhere = work.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(product()).constData()), 0);
    ASSERT_EQ(install(), result::Success) << errors.join('\n').toStdString();
    EXPECT_EQ(readAll(elsewhere + QStringLiteral("/readme.txt")), readAll(testing::fixtureFolder() + QStringLiteral("/files/readme.txt")));
    EXPECT_EQ(readAll(elsewhere + QStringLiteral("/lib/data/data.txt")), readAll(testing::fixtureFolder() + QStringLiteral("/files/app.txt")));
    EXPECT_TRUE(readAll(elsewhere + QStringLiteral("/gadget.ini")).contains("Path="));
    ASSERT_TRUE(QFile::remove(elsewhere + QStringLiteral("/readme.txt")));
    ASSERT_EQ(install({{QStringLiteral("REINSTALL"), QStringLiteral("ALL")}}), result::Success) << errors.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/readme.txt")));
    ASSERT_EQ(install({{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success) << errors.join('\n').toStdString();
    // What a row copied in from elsewhere stays, as with Windows.
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("notes.txt")});
    EXPECT_TRUE(QFileInfo(product()).isSymLink());
}

// A file that cannot take its place says why, in the system's words.
TEST_F(InstallerLinksTest, AFileThatCannotBePlacedSaysWhy)
{
    useRoot(root.path(), work.filePath(QStringLiteral("desktop")));
    // A folder with something in it where the installation puts a file.
    ASSERT_TRUE(QDir().mkpath(product() + QStringLiteral("/readme.txt/kept")));
    EXPECT_EQ(install(), result::InstallFailure);
    const QString expected =
        QStringLiteral("Cannot replace %1: %2").arg(product() + QStringLiteral("/readme.txt"), QString::fromLocal8Bit(std::strerror(EISDIR)));
    EXPECT_TRUE(errors.join('\n').contains(expected)) << errors.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(product() + QStringLiteral("/readme.txt/kept")));
}

// As root, under the usual umask and a strict one, an installation for all users:
// another account reads every file it installed, exported or wrote (menu entries,
// icons, the file type's entry and shared-mime-info package, copies, a made and an
// edited INI file), also through folders made private before; programs and folders are
// 0755, other files 0644 whatever the umask, a copy has its source's mode, and the
// edited file keeps its owner, group and mode.
TEST_F(InstallerLinksTest, AnInstallationForAllUsersIsReadableByEveryAccount)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of other owners and a second account need root";
    const LocalUser reader(QStringLiteral("m"));
    if (!reader.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    ASSERT_EQ(::chmod(QFile::encodeName(work.path()).constData(), 0755), 0);
    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
        const QString name = QStringLiteral("umask-%1").arg(uint(mask), 3, 8, QLatin1Char('0'));
        SCOPED_TRACE(name.toStdString());
        errors.clear();
        const QString desktop = work.filePath(name + QStringLiteral("/desktop"));
        useRoot(work.filePath(name + QStringLiteral("/root")), desktop);
        for (const QString& folder : {work.filePath(name), desktop})
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        // Under the strict umask the administrator's root and the folders on the way were
        // made private before.
        for (const QString& folder : {paths::machineRoot(), paths::machineRoot() + QStringLiteral("/drive_c"), programFiles()})
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mask == 022 ? 0755 : 0700), 0);
        const QString shared = windows() + QStringLiteral("/shared.ini");
        ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 65534, 65534), 0); // nobody's
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0664), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(incoming() + QStringLiteral("/notes.txt")).constData(), 0640), 0);

        const mode_t umaskBefore = ::umask(mask);
        const unsigned installed = install({{QStringLiteral("ALLUSERS"), QStringLiteral("1")}});
        ::umask(umaskBefore);
        ASSERT_EQ(installed, result::Success) << errors.join('\n').toStdString();

        const QString system = desktop + QStringLiteral("/system");
        const QStringList expected = {
            product() + QStringLiteral("/gadget.sh"),
            product() + QStringLiteral("/readme.txt"),
            product() + QStringLiteral("/lib/data/data.txt"),
            product() + QStringLiteral("/gadget-copy.sh"),
            product() + QStringLiteral("/gadget.ini"),
            shared,
            system + QStringLiteral("/applications/gadget-basic-gadget.desktop"),
            system + QStringLiteral("/icons/hicolor/16x16/apps/gadget-basic-gadget.png"),
        };
        QStringList all;
        for (const QString& folder : {paths::machineRoot() + QStringLiteral("/drive_c"), system}) {
            QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext())
                all.append(it.next());
        }
        for (const QString& path : expected)
            EXPECT_TRUE(all.contains(path)) << path.toStdString();
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const QString& p) { return p.startsWith(system + QStringLiteral("/mime/packages/")); }));
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const QString& p) { return p.contains(QLatin1String("gdoc")) && p.endsWith(QLatin1String(".desktop")); }));
        {
            const ActingAs other(reader);
            ASSERT_TRUE(other.ok());
            for (const QString& path : all) {
                if (path.endsWith(QLatin1String("/notes.txt")))
                    continue; // its source was the owner's alone, and so is the copy
                if (path.startsWith(incoming()))
                    continue; // no part of the installation
                QFile file(path);
                EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString() << ": " << file.errorString().toStdString();
            }
        }
        for (const QString& path : all) {
            if (path.startsWith(incoming()) || path == shared || path.endsWith(QLatin1String("/notes.txt")))
                continue;
            const mode_t mode = modeOf(path);
            EXPECT_TRUE(mode == 0644 || mode == 0755) << path.toStdString() << ": " << std::oct << mode;
        }
        for (const QString& folder : {product(), product() + QStringLiteral("/lib"), system + QStringLiteral("/icons/hicolor/16x16/apps")})
            EXPECT_EQ(modeOf(folder), mode_t(0755)) << folder.toStdString();
        EXPECT_EQ(modeOf(product() + QStringLiteral("/readme.txt")), mode_t(0644));
        EXPECT_EQ(modeOf(product() + QStringLiteral("/gadget.sh")), mode_t(0755));
        EXPECT_EQ(modeOf(product() + QStringLiteral("/gadget-copy.sh")), mode_t(0755));
        EXPECT_EQ(modeOf(product() + QStringLiteral("/notes.txt")), mode_t(0640));
        EXPECT_EQ(modeOf(product() + QStringLiteral("/gadget.ini")), mode_t(0644));
        EXPECT_EQ(modeOf(paths::machineRoot() + QStringLiteral("/registry.db")), mode_t(0644));
        EXPECT_EQ(modeOf(shared), mode_t(0664));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(shared).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, uid_t(65534));
        EXPECT_EQ(st.st_gid, gid_t(65534));
        EXPECT_EQ(readAll(shared), "[Apps]\r\nOther=1\r\nGadget=1\r\n");

        // The removal edits it back, keeping them still.
        ASSERT_EQ(install({{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success) << errors.join('\n').toStdString();
        ASSERT_EQ(::stat(QFile::encodeName(shared).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, uid_t(65534));
        EXPECT_EQ(st.st_mode & 07777, mode_t(0664));
        EXPECT_EQ(readAll(shared), "[Apps]\r\nOther=1\r\n");
    }
}

// A per-user installation keeps following the umask: under 077 what it installs is its
// account's alone.
TEST_F(InstallerLinksTest, AnInstallationForOneUserFollowsTheUmask)
{
    useRoot(root.path(), work.filePath(QStringLiteral("desktop")));
    const mode_t umaskBefore = ::umask(077);
    const unsigned installed = install();
    ::umask(umaskBefore);
    ASSERT_EQ(installed, result::Success) << errors.join('\n').toStdString();
    EXPECT_EQ(modeOf(product()), mode_t(0700));
    EXPECT_EQ(modeOf(product() + QStringLiteral("/readme.txt")), mode_t(0600));
    EXPECT_EQ(modeOf(product() + QStringLiteral("/gadget.sh")), mode_t(0700));
    EXPECT_EQ(modeOf(work.filePath(QStringLiteral("desktop/user/applications/gadget-basic-gadget.desktop"))), mode_t(0600));
}

// The installer's searches in a machine root whose drive C: another account owns, who put pipes
// with the sought names and links to the root's own matching files and folders in the
// searched places: a pipe holds no search up and is no file, another account's link
// counts as nothing there, and the running account's own link keeps working.
TEST_F(InstallerLinksTest, SearchesPassThePipesAndLinksOfTheRootsOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "searching as root in a second account's machine root needs root";
    const LocalUser owner(QStringLiteral("s"));
    if (!owner.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    useRoot(root.path(), work.filePath(QStringLiteral("desktop")));
    const QString other = programFiles() + QStringLiteral("/Other");
    const QString hidden = paths::toNative(QStringLiteral("C:\\hidden"));
    for (const QString& file : {other + QStringLiteral("/real/tool.dll"), hidden + QStringLiteral("/tool.dll"),
                                hidden + QStringLiteral("/found/x.txt")})
        ASSERT_TRUE(testing::writeAll(file, "tool"));
    ASSERT_TRUE(QDir().mkpath(other + QStringLiteral("/linked")));
    openDriveCTo(root.path(), owner);
    {
        const ActingAs attacker(owner);
        ASSERT_TRUE(attacker.ok());
        for (const QString& pipe : {other + QStringLiteral("/tool.dll"), windows() + QStringLiteral("/pipe.ini")})
            ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0666), 0) << pipe.toStdString();
        // Nearer than the real file, and in the root: followed, it would be found first.
        ASSERT_EQ(::symlink(QFile::encodeName(hidden + QStringLiteral("/tool.dll")).constData(),
                            QFile::encodeName(other + QStringLiteral("/linked/tool.dll")).constData()),
                  0);
        ASSERT_EQ(::symlink(QFile::encodeName(hidden).constData(),
                            QFile::encodeName(paths::toNative(QStringLiteral("C:\\theirs"))).constData()),
                  0);
    }
    ASSERT_EQ(::symlink(QFile::encodeName(hidden).constData(),
                        QFile::encodeName(paths::toNative(QStringLiteral("C:\\ours"))).constData()),
              0);

    ASSERT_TRUE(QDir().mkpath(work.filePath(QStringLiteral("tables"))));
    const QString package = buildPackage(QStringLiteral("tables"), work.filePath(QStringLiteral("tables")));
    ASSERT_FALSE(package.isEmpty());
    const QVariant null;
    QList<Statement> rows = {
        {QStringLiteral("INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES (?, ?, ?)"),
         {"AppSearch", null, 50}},
        {testing::CreateDrLocator, {}},
        {testing::CreateIniLocator, {}},
        {QStringLiteral("INSERT INTO `Signature` (`Signature`, `FileName`) VALUES (?, ?)"), {"ToolSig", "TOOL.DLL"}},
        {QStringLiteral("INSERT INTO `Signature` (`Signature`, `FileName`) VALUES (?, ?)"), {"PipeSig", "tool.dll"}},
    };
    const struct {
        const char* property;
        QList<Statement> locators;
        QString found;
    } cases[] = {
        // Down the tree: past the pipe with its name, not through the link to a match.
        {"DEPTH",
         {{QStringLiteral("INSERT INTO `DrLocator` (`Signature_`, `Parent`, `Path`, `Depth`) VALUES (?, ?, ?, ?)"),
           {"ToolSig", null, "C:\\Program Files\\Other", 1}}},
         QStringLiteral("C:\\Program Files\\Other\\real\\tool.dll")},
        // A file the registry names where a pipe stands.
        {"PIPE",
         {{QStringLiteral("INSERT INTO `RegLocator` (`Signature_`, `Root`, `Key`, `Name`, `Type`) VALUES (?, ?, ?, ?, ?)"),
           {"PipeSig", 2, "Software\\Other", "Tool", 1}}},
         QStringLiteral("none")},
        // An INI file that is a pipe.
        {"PIPE_INI",
         {{QStringLiteral("INSERT INTO `IniLocator` (`Signature_`, `FileName`, `Section`, `Key`, `Field`, `Type`) "
                          "VALUES (?, ?, ?, ?, ?, ?)"),
           {"PipeIniSig", "pipe.ini", "Setup", "Home", 0, 2}}},
         QStringLiteral("none")},
        // A folder through another account's link and through the running account's own.
        {"THEIRS",
         {{QStringLiteral("INSERT INTO `DrLocator` (`Signature_`, `Parent`, `Path`, `Depth`) VALUES (?, ?, ?, ?)"),
           {"TheirsSig", null, "C:\\theirs\\found", 0}}},
         QStringLiteral("none")},
        {"OURS",
         {{QStringLiteral("INSERT INTO `DrLocator` (`Signature_`, `Parent`, `Path`, `Depth`) VALUES (?, ?, ?, ?)"),
           {"OursSig", null, "C:\\ours\\found", 0}}},
         QStringLiteral("C:\\ours\\found\\")},
    };
    for (const auto& c : cases) {
        rows += c.locators;
        rows += {
            {QStringLiteral("INSERT INTO `AppSearch` (`Property`, `Signature_`) VALUES (?, ?)"),
             {c.property, c.locators.first().values.first()}},
            {QStringLiteral("INSERT INTO `Property` (`Property`, `Value`) VALUES (?, ?)"), {c.property, "none"}},
            {QStringLiteral("INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Value`, `Component_`) "
                            "VALUES (?, ?, ?, ?, ?, ?)"),
             {c.property, 2, "Software\\DemoMaker\\Searches", c.property, QStringLiteral("[%1]").arg(QLatin1String(c.property)),
              "MainComp"}},
        };
    }
    edit(package, rows);
    registry::Registry reg;
    ASSERT_TRUE(reg.setValue(registry::Root::LocalMachine, QStringLiteral("Software\\Other"), QStringLiteral("Tool"),
                             registry::Value::fromString(paths::toWindows(other + QStringLiteral("/tool.dll")))));

    ASSERT_EQ(installer.installProduct(package, {}), result::Success) << errors.join('\n').toStdString();
    for (const auto& c : cases) {
        const auto value = reg.value(registry::Root::LocalMachine, QStringLiteral("Software\\DemoMaker\\Searches"),
                                     QString::fromLatin1(c.property));
        EXPECT_EQ((value ? value->text : QStringLiteral("<unset>")).toStdString(), c.found.toStdString()) << c.property;
    }
}

// The desktop's folders a removal works in come from the installation's records, not
// from the variables of the shell it is started from; where those name other folders
// now, the product's entries there go too.
class DesktopRecordsTest : public InstallerLinksTest {
protected:
    // The product's exported files below the data folder.
    static QStringList exportedIn(const QString& data)
    {
        QStringList found;
        QDirIterator it(data, {QStringLiteral("gadget-basic*")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(it.next());
        return found;
    }
    // An entry of the product in another data folder, as a run from another shell left it.
    static void plantEntry(const QString& data)
    {
        ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/applications")));
        ASSERT_TRUE(writeFile(data + QStringLiteral("/applications/gadget-basic-gadget.desktop"), "[Desktop Entry]\n"));
    }
};

TEST_F(DesktopRecordsTest, ARemovalFindsWhatWasExportedWhateverTheShellsVariablesSayNow)
{
    const QString desktop = work.filePath(QStringLiteral("desktop"));
    const QString first = desktop + QStringLiteral("/system");
    const QString second = desktop + QStringLiteral("/second");
    const QString home = desktop + QStringLiteral("/user");
    const QString otherHome = desktop + QStringLiteral("/other-user");
    ASSERT_TRUE(QDir().mkpath(second + QStringLiteral("/applications")));
    const struct {
        const char* what;
        PropertyList properties;
        QString exportedTo;                // where the installation exported
        QByteArray dirsAtRemoval, homeAtRemoval;
        QString now;                       // the folder those variables name for the product
    } cases[] = {
        {"for all users, the system's folders in another order", {{QStringLiteral("ALLUSERS"), QStringLiteral("1")}},
         first, QFile::encodeName(second + u':' + first), QFile::encodeName(home), second},
        {"for one user, another data home", {}, home, QFile::encodeName(first), QFile::encodeName(otherHome), otherHome},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        QDir(desktop).removeRecursively();
        useRoot(root.path(), desktop);
        ASSERT_TRUE(QDir().mkpath(second + QStringLiteral("/applications")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(first + u':' + second));
        ASSERT_EQ(install(c.properties), result::Success) << errors.join('\n').toStdString();
        ASSERT_FALSE(exportedIn(c.exportedTo).isEmpty());

        qputenv("XDG_DATA_DIRS", c.dirsAtRemoval);
        qputenv("XDG_DATA_HOME", c.homeAtRemoval);
        plantEntry(c.now);
        PropertyList removal = c.properties;
        removal.append({QStringLiteral("REMOVE"), QStringLiteral("ALL")});
        ASSERT_EQ(install(removal), result::Success) << errors.join('\n').toStdString();
        EXPECT_EQ(exportedIn(desktop), QStringList());
        EXPECT_FALSE(QFileInfo::exists(product() + QStringLiteral("/readme.txt")));
    }
}

} // namespace
} // namespace tarn::installer
