// Which machine roots a run accepts: the root and every folder and link on the way from
// "/" must be such that no account but root and the running one can change them. A
// refused root is refused before anything is made or changed, with a reason that names
// the folder, its owner and what to do instead.
#include "platform/paths/account_part.h"
#include "platform/paths/machine_root_access.h"
#include "platform/paths/native_files.h"
#include "platform/paths/paths.h"
#include "platform/paths/trusted_folder.h"
#include "tests/platform/paths/machine_root_fixture.h"
#include "tests/support/local_user.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <ios>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using tarn::testing::LocalUser;

const QString kRootsOwnPlace = QStringLiteral("sudo env TARN_ROOT=/opt/tarnq750-suite");

// A folder with the given mode (no umask), given to `owner` when one is named.
void makeFolder(const QString& path, mode_t mode, const LocalUser* owner = nullptr)
{
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
    const QByteArray native = QFile::encodeName(path);
    ASSERT_EQ(::chmod(native.constData(), mode), 0) << path.toStdString();
    if (owner) {
        ASSERT_EQ(::chown(native.constData(), owner->uid(), owner->gid()), 0) << path.toStdString();
    }
}

void makeLink(const QString& target, const QString& link, const LocalUser* owner = nullptr)
{
    ASSERT_TRUE(QFile::link(target, link)) << link.toStdString();
    if (owner) {
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), owner->uid(), owner->gid()), 0) << link.toStdString();
    }
}

void makeFileWith(const QString& path, const QByteArray& data)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

class TrustedRoot : public MachineRootFixture {
protected:
    void SetUp() override
    {
        MachineRootFixture::SetUp();
        if (::geteuid() == 0) {
            other = std::make_unique<LocalUser>(QStringLiteral("t"));
            if (!other->exists())
                other.reset();
        }
    }

    std::unique_ptr<LocalUser> other; // only when the test runs as root
};

// Each case lays out its folders below `base` and answers the root to give the run;
// `place` is a folder of root's own the case's links lead to, which a refused run must
// leave as it was, and `kept` a file of root's installation there that the run's
// removal of the same file below its root must not touch.
struct Layout {
    QString root;
    QString place;
    QString kept;
};

TEST_F(TrustedRoot, ARootIsAcceptedOnlyWhereNoOtherAccountCanChangeTheWayToIt)
{
    const struct {
        const char* what;
        bool needsOtherAccount;
        std::function<Layout(const QString& base, const LocalUser* other)> lay;
        QStringList refusal; // what the reason names; empty when the root is accepted
    } cases[] = {
        {"the running account's root in its own folder", false,
         [](const QString& base, const LocalUser*) {
             makeFolder(base + "/home", 0755);
             return Layout{base + "/home/suite", {}, {}};
         },
         {}},
        {"a root another account owns", true,
         [](const QString& base, const LocalUser* other) {
             makeFolder(base + "/suite", 0700, other);
             return Layout{base + "/suite", {}, {}};
         },
         {"/suite belongs to the account", "run the program as", kRootsOwnPlace}},
        {"a folder above the root that another account owns and links to an installation of root's", true,
         [](const QString& base, const LocalUser* other) {
             makeFolder(base + "/opt/suite", 0755);
             makeFileWith(base + "/opt/suite/drive_c/installed.txt", "root's own");
             makeFolder(base + "/home", 0755, other);
             makeLink(base + "/opt", base + "/home/share", other);
             return Layout{base + "/home/share/suite", base + "/opt", base + "/opt/suite/drive_c/installed.txt"};
         },
         {"/home belongs to the account", kRootsOwnPlace}},
        {"a group-writable folder above the root", false,
         [](const QString& base, const LocalUser*) {
             makeFolder(base + "/shared", 0775);
             return Layout{base + "/shared/suite", {}, {}};
         },
         {"/shared of the account", "mode 775", "chmod go-w"}},
        {"a folder all may write, without the sticky bit", false,
         [](const QString& base, const LocalUser*) {
             makeFolder(base + "/open", 0777);
             return Layout{base + "/open/suite", {}, {}};
         },
         {"/open of the account", "mode 777"}},
        {"a sticky folder all may write, with the running account's next name", false,
         [](const QString& base, const LocalUser*) {
             makeFolder(base + "/tmp", 01777);
             makeFolder(base + "/tmp/mine", 0700);
             return Layout{base + "/tmp/mine/suite", {}, {}};
         },
         {}},
        {"a sticky folder all may write, with another account's next name", true,
         [](const QString& base, const LocalUser* other) {
             makeFolder(base + "/tmp", 01777);
             makeFolder(base + "/tmp/theirs", 0755, other);
             return Layout{base + "/tmp/theirs/suite", {}, {}};
         },
         {"/tmp/theirs belongs to the account"}},
        {"a root all may write, even with the sticky bit", false,
         [](const QString& base, const LocalUser*) {
             makeFolder(base + "/suite", 01777);
             return Layout{base + "/suite", {}, {}};
         },
         {"/suite of the account", "mode 1777"}},
        {"another account's link above the root", true,
         [](const QString& base, const LocalUser* other) {
             makeFolder(base + "/opt", 0755);
             makeLink(base + "/opt", base + "/via", other);
             return Layout{base + "/via/suite", base + "/opt", {}};
         },
         {"the link", "/via belongs to the account", "is not followed", kRootsOwnPlace}},
        {"the running account's links, above the root and at its name, relative and absolute", false,
         [](const QString& base, const LocalUser*) {
             makeFolder(base + "/opt/real", 0755);
             makeLink(QStringLiteral("opt"), base + "/via");
             makeLink(base + "/via/real", base + "/suite");
             return Layout{base + "/suite", {}, {}};
         },
         {}},
        {"a link through a folder another account owns, back out with \"..\"", true,
         [](const QString& base, const LocalUser* other) {
             makeFolder(base + "/opt/real", 0755);
             makeFolder(base + "/theirs", 0755, other);
             makeLink(QStringLiteral("theirs/../opt/real"), base + "/suite");
             return Layout{base + "/suite", base + "/opt", {}};
         },
         {"/theirs belongs to the account"}},
    };
    int number = 0;
    for (const auto& c : cases) {
        if (c.needsOtherAccount && !other)
            continue; // a second account needs root and useradd
        const QString base = QDir(temp.path()).filePath(QStringLiteral("case%1").arg(++number));
        makeFolder(base, 0755);
        const Layout layout = c.lay(base, other.get());
        if (::testing::Test::HasFatalFailure())
            return;
        QStringList placeBefore;
        if (!layout.place.isEmpty())
            placeBefore = entriesOf(layout.place);
        qputenv("TARN_ROOT", QFile::encodeName(layout.root));
        QString why;
        const bool opened = bool(tarn::paths::OpenMachineRoot(&why));
        const bool wrote = tarn::paths::WriteWholeFileAt(layout.root + "/drive_c/x.txt", "x", &why,
                                                         tarn::files::FileAccess::Usual, tarn::files::MissingFolders::Make);
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(opened && wrote) << c.what << ": " << why.toStdString();
            continue;
        }
        EXPECT_FALSE(opened) << c.what;
        EXPECT_FALSE(wrote) << c.what;
        EXPECT_TRUE(why.startsWith(QStringLiteral("the machine root %1 cannot be opened: ").arg(layout.root)))
            << c.what << ": " << why.toStdString();
        for (const QString& part : c.refusal)
            EXPECT_TRUE(why.contains(part)) << c.what << ": " << part.toStdString() << " missing from " << why.toStdString();
        if (c.needsOtherAccount) {
            EXPECT_TRUE(why.contains(other->name())) << c.what << ": the owner is named: " << why.toStdString();
        }
        if (!layout.place.isEmpty()) {
            EXPECT_EQ(entriesOf(layout.place), placeBefore) << c.what << ": nothing made where the way leads";
        }
        if (!layout.kept.isEmpty()) {
            EXPECT_FALSE(tarn::paths::RemoveFileAt(layout.root + "/drive_c/installed.txt", &why)) << c.what;
            EXPECT_TRUE(QFileInfo::exists(layout.kept)) << c.what << ": root's own installation stays";
        }
    }
}

// The folder an account that did not set the machine up keeps its own part in is held to
// the root's rule: its own default root below a folder another account owns is refused,
// and nothing is made there.
TEST_F(TrustedRoot, AnAccountsOwnPartBelowAnotherAccountsFolderIsRefused)
{
    if (!other)
        GTEST_SKIP() << "a second account needs root and useradd";
    LocalUser user(QStringLiteral("u"));
    if (!user.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    // The machine's root is root's; the user's data home lies in a folder the other
    // account owns and the user may enter.
    makeFolder(root, 0755);
    const QString theirs = temp.filePath(QStringLiteral("theirs"));
    makeFolder(theirs, 0777, other.get());
    makeFolder(temp.path(), 0755);
    qputenv("XDG_DATA_HOME", QFile::encodeName(theirs));
    QString why;
    {
        tarn::testing::ActingAs acting(user);
        ASSERT_TRUE(acting.ok());
        EXPECT_FALSE(tarn::paths::MayChangeMachine());
        EXPECT_TRUE(tarn::paths::AccountRoot(&why).isEmpty());
    }
    EXPECT_TRUE(why.contains(theirs) && why.contains(other->name())) << why.toStdString();
    EXPECT_TRUE(entriesOf(theirs).isEmpty()) << "nothing made in the other account's folder";
}

// A private folder made at a name that is a link to where nothing stands yet is private
// however the link writes its target: "made/" and "made/." end in the folder itself.
TEST(TrustedFolder, TheLastFolderMadeGetsItsModeWhateverTheLinkEndsWith)
{
    for (const QString& ending : {QString(), QStringLiteral("/"), QStringLiteral("/.")}) {
        SCOPED_TRACE(ending.toStdString());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString made = dir.filePath(QStringLiteral("made"));
        makeLink(made + ending, dir.filePath(QStringLiteral("root")));
        QString why;
        const tarn::files::FileHandle folder = tarn::paths::OpenTrustedFolder(
            dir.filePath(QStringLiteral("root")), tarn::files::MissingFolders::Make, &why, 0700);
        ASSERT_TRUE(folder) << why.toStdString();
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(made).constData(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(status.st_mode & 077, 0u) << "mode " << std::oct << (status.st_mode & 07777);
    }
}

} // namespace
