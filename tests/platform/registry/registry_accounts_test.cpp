// A machine root that root set up, used by another account: it reads the machine's keys,
// keeps its own HKEY_CURRENT_USER and profile folders in a root of its own, may change
// nothing of root's, and takes no folder for its own part that another account could
// change.
#include "platform/paths/account_part.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "tests/support/local_user.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using tarn::registry::Registry;
using tarn::registry::Root;
using tarn::registry::Value;
using tarn::testing::ActingAs;
using tarn::testing::LocalUser;

// The one key that both the machine's values and each account's own values are written under, so
// that each test can compare the two sides.
const QString kGadgetKey = QStringLiteral("Software\\Gadget");

// Hashes the whole file with SHA-256, or gives an empty array when the file cannot be opened;
// comparing two digests shows whether another account changed the machine's database at all.
QByteArray digestOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// Runs only as effective uid 0, with a second local account named "r". SetUp points TARN_ROOT at
// machine() and XDG_DATA_HOME at data(), then writes as root one LocalMachine value and one root's
// CurrentUser value that the account must not see.
class RegistryAccountsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "a machine root of root's and a second account need root";
        user = std::make_unique<LocalUser>(QStringLiteral("r"));
        if (!user->exists())
            GTEST_SKIP() << "useradd could not make the test user";
        ASSERT_TRUE(work.isValid());
        // Opens the work folder to every account so that the second account can reach machine()
        // and data() beneath it.
        ASSERT_EQ(::chmod(QFile::encodeName(work.path()).constData(), 0755), 0);
        savedRoot = qgetenv("TARN_ROOT");
        savedData = qgetenv("XDG_DATA_HOME");
        qputenv("TARN_ROOT", QFile::encodeName(machine()));
        // The account's own data folder, as its home holds it.
        ASSERT_TRUE(QDir().mkpath(data()));
        // The data folder is handed to the account, as its home would hold it, so that its own
        // root can be made beneath it.
        ASSERT_EQ(::chown(QFile::encodeName(data()).constData(), user->uid(), user->gid()), 0);
        qputenv("XDG_DATA_HOME", QFile::encodeName(data()));
        ASSERT_TRUE(QDir().mkpath(machine()));
        // A Registry made without a path opens the database under TARN_ROOT, set just above; here
        // it does so as root.
        Registry root;
        ASSERT_TRUE(root.setValue(Root::LocalMachine, kGadgetKey, QStringLiteral("Path"), Value::fromString("C:\\Gadget")));
        ASSERT_TRUE(root.setValue(Root::CurrentUser, kGadgetKey, QStringLiteral("Colour"), Value::fromString("root's")));
    }
    void TearDown() override
    {
        qputenv("TARN_ROOT", savedRoot);
        qputenv("XDG_DATA_HOME", savedData);
    }

    QString machine() const { return work.filePath(QStringLiteral("machine")); }
    QString data() const { return work.filePath(QStringLiteral("data")); }
    // The path where AccountRoot() must place the second account's root, inside its own data
    // folder.
    QString own() const { return data() + QStringLiteral("/tarnq750-suite"); }

    QTemporaryDir work;
    std::unique_ptr<LocalUser> user;
    QByteArray savedRoot, savedData;
};

TEST_F(RegistryAccountsTest, AnotherAccountReadsTheMachinesKeysAndKeepsItsOwnValuesApart)
{
    // Taken before acting as the other account, so the comparison after the block shows that not
    // one byte of the machine's database changed.
    const QByteArray machineBefore = digestOf(machine() + QStringLiteral("/registry.db"));
    {
        const ActingAs other(*user);
        ASSERT_TRUE(other.ok());
        // Inside this block every call runs as the test account.
        EXPECT_FALSE(tarn::paths::MayChangeMachine());
        EXPECT_EQ(tarn::paths::AccountRoot(), own());
        Registry registry;
        ASSERT_TRUE(registry.isOpen()) << registry.lastError().toStdString();
        EXPECT_EQ(registry.value(Root::LocalMachine, kGadgetKey, QStringLiteral("Path")), Value::fromString("C:\\Gadget"));
        // Root's "Colour" lies in root's own CurrentUser, so the account reads nothing under this
        // key until it writes its own.
        EXPECT_EQ(registry.value(Root::CurrentUser, kGadgetKey, QStringLiteral("Colour")), std::nullopt)
            << "root's own values are root's";
        EXPECT_TRUE(registry.setValue(Root::CurrentUser, kGadgetKey, QStringLiteral("Colour"), Value::fromString("mine")))
            << registry.lastError().toStdString();
        // Every machine-wide root refuses the write and gives the same reason, and so do
        // deleteTree and beginWrites below.
        for (const Root machineKey : {Root::LocalMachine, Root::ClassesRoot, Root::Users}) {
            EXPECT_FALSE(registry.setValue(machineKey, kGadgetKey, QStringLiteral("Path"), Value::fromString("D:\\")));
            EXPECT_TRUE(registry.lastError().contains(QStringLiteral("which only root may change")))
                << registry.lastError().toStdString();
        }
        EXPECT_FALSE(registry.deleteTree(Root::LocalMachine, kGadgetKey));
        EXPECT_FALSE(registry.beginWrites());
        // A fresh connection reads "mine" too, so the value reached the account's own database
        // file and not just the first connection.
        const Registry again;
        EXPECT_EQ(again.value(Root::CurrentUser, kGadgetKey, QStringLiteral("Colour")), Value::fromString("mine"));

        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(own()).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, user->uid());
        // Masking with 07777 also checks that no setuid, setgid or sticky bit is set, so the mode
        // must be exactly 0700.
        EXPECT_EQ(st.st_mode & 07777, mode_t(0700));
    }
    EXPECT_EQ(digestOf(machine() + QStringLiteral("/registry.db")), machineBefore);
    const Registry root;
    EXPECT_EQ(root.value(Root::CurrentUser, kGadgetKey, QStringLiteral("Colour")), Value::fromString("root's"));
    EXPECT_EQ(root.value(Root::LocalMachine, kGadgetKey, QStringLiteral("Path")), Value::fromString("C:\\Gadget"));
}

// The profile's folders lie in the account's own root; the machine's folders stay the
// machine root's, and each way back gives the Windows path again.
TEST_F(RegistryAccountsTest, AnotherAccountsProfileFoldersLieInItsOwnRoot)
{
    const ActingAs other(*user);
    ASSERT_TRUE(other.ok());
    const QString profile = tarn::paths::specialFolderWindows(tarn::paths::SpecialFolder::Profile);
    ASSERT_EQ(profile, QStringLiteral("C:\\Users\\") + user->name());
    // The first two paths lie under the profile and map into the account's own root; the other
    // three are machine folders and stay in the machine root.
    const struct {
        QString windows;
        QString native;
    } cases[] = {
        {profile + QStringLiteral("\\AppData\\Roaming\\Tallis\\x.ini"),
         own() + QStringLiteral("/drive_c/Users/") + user->name() + QStringLiteral("/AppData/Roaming/Tallis/x.ini")},
        {profile, own() + QStringLiteral("/drive_c/Users/") + user->name()},
        {QStringLiteral("C:\\ProgramData\\Tallis\\Confirm.ini"), machine() + QStringLiteral("/drive_c/ProgramData/Tallis/Confirm.ini")},
        {QStringLiteral("C:\\Users\\Public\\Documents"), machine() + QStringLiteral("/drive_c/Users/Public/Documents")},
        {QStringLiteral("C:\\Program Files\\Gadget"), machine() + QStringLiteral("/drive_c/Program Files/Gadget")},
    };
    // Each case is checked both ways, so toWindows must undo toNative exactly.
    for (const auto& c : cases) {
        EXPECT_EQ(tarn::paths::toNative(c.windows), c.native) << c.windows.toStdString();
        EXPECT_EQ(tarn::paths::toWindows(c.native), c.windows) << c.native.toStdString();
    }
    // AppData must also exist as a folder, not just be named under the account's own root.
    const QString appData = tarn::paths::specialFolder(tarn::paths::SpecialFolder::AppData);
    EXPECT_TRUE(appData.startsWith(own() + u'/')) << appData.toStdString();
    EXPECT_TRUE(QFileInfo(appData).isDir());
}

// What a program writes into the machine's common application data, such an account
// writes as its own copy, which it then reads instead of the machine's; root writes
// the machine's own.
TEST_F(RegistryAccountsTest, AnotherAccountWritesCommonDataFilesAsItsOwnCopies)
{
    const QString file = QStringLiteral("C:\\ProgramData\\Tallis\\TarnQ750\\PIDList.dat");
    const QString machineFile = machine() + QStringLiteral("/drive_c/ProgramData/Tallis/TarnQ750/PIDList.dat");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(machineFile).path()));
    {
        QFile f(machineFile);
        // As root the machine's copy is written; "machine's" is 9 bytes, which is checked against
        // write's result.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("machine's") == 9);
    }
    // For root the file to write is the machine's own copy.
    EXPECT_EQ(tarn::paths::CommonDataFileToWrite(file), machineFile);
    const QString ownFile = own() + QStringLiteral("/drive_c/ProgramData/Tallis/TarnQ750/PIDList.dat");
    {
        const ActingAs other(*user);
        ASSERT_TRUE(other.ok());
        // Before the account has a copy of its own, reads still go to the machine's file.
        EXPECT_EQ(tarn::paths::CommonDataFileToRead(file), machineFile);
        EXPECT_EQ(tarn::paths::CommonDataFileToWrite(file), ownFile);
        // Asking where to write already makes the folders for the account's copy.
        EXPECT_TRUE(QFileInfo(ownFile).dir().exists());
        QFile f(ownFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("mine") == 4);
        f.close();
        // Once the account's copy exists, reads prefer it over the machine's.
        EXPECT_EQ(tarn::paths::CommonDataFileToRead(file), ownFile);
    }
    // Back as root, the machine's copy still holds its original bytes.
    QFile f(machineFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("machine's"));
}

// A folder in the place of the account's own root that another account could change, or
// that is no folder, is not taken for it: the registry says why and opens nothing.
TEST_F(RegistryAccountsTest, AnOwnRootThatIsNotTheAccountsAloneIsRefused)
{
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"a folder others may write", [](const QString& p) { QDir().mkpath(p); ::chmod(QFile::encodeName(p).constData(), 0777); }},
        {"a folder of root's", [](const QString& p) { QDir().mkpath(p); ::chmod(QFile::encodeName(p).constData(), 0755); }},
        {"a third account's link to the account's folder", [this](const QString& p) {
             // The link's target is the account's own 0700 folder, yet the link itself is given to
             // uid 65534, so ownership of the link alone must be enough to refuse it.
             const QString target = work.filePath(QStringLiteral("elsewhere"));
             QDir().mkpath(target);
             ::chown(QFile::encodeName(target).constData(), user->uid(), user->gid());
             ::chmod(QFile::encodeName(target).constData(), 0700);
             QFile::link(target, p);
             ::lchown(QFile::encodeName(p).constData(), 65534, 65534); // nobody's
         }},
    };
    for (const auto& c : cases) {
        // Clears what the previous case left: removeRecursively for a folder, QFile::remove for a
        // link.
        QDir(own()).removeRecursively();
        QFile::remove(own());
        // Each case is made as root, before the account acts.
        c.make(own());
        const ActingAs other(*user);
        ASSERT_TRUE(other.ok());
        QString why;
        // A refused root comes back as an empty string, and the reason, which names the path, is
        // written into why.
        EXPECT_EQ(tarn::paths::AccountRoot(&why), QString()) << c.what;
        EXPECT_TRUE(why.contains(own())) << c.what << ": " << why.toStdString();
        const Registry registry;
        EXPECT_FALSE(registry.isOpen()) << c.what;
        EXPECT_TRUE(registry.lastError().contains(own())) << c.what << ": " << registry.lastError().toStdString();
    }
}

} // namespace
