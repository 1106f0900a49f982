// Access-control lists changed under attack: a second account swapping the object for
// a link while the setup (as root) changes its list, and lists whose mask or missing
// default list could hand an account more than the command granted.
#include "setup/services/posix_acl.h"
#include "tests/support/local_user.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <map>
#include <string>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarn::setup;
using tarn::testing::LocalUser;

namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// Each entry's rights in effect ("user:1001" -> "r--"), the mask applied.
std::map<std::string, std::string> effectiveRights(const QString& path, acl_type_t type)
{
    std::map<std::string, std::string> rights;
    // When acl_get_file fails it returns null, and the function then returns an empty map. An
    // empty map never equals the non-empty expectations below, so an unreadable list fails the
    // comparison instead of crashing.
    acl_t acl = acl_get_file(encoded(path).constData(), type);
    if (!acl)
        return rights;
    // With numeric ids the keys read "user:1001" whether or not that account exists. With
    // TEXT_SOME_EFFECTIVE, a line whose rights the mask cuts ends in a tab and "#effective:r--".
    // Other lines are just "user:1001:rw-".
    char* text = acl_to_any_text(acl, nullptr, '\n', TEXT_NUMERIC_IDS | TEXT_SOME_EFFECTIVE);
    acl_free(acl);
    for (const QByteArray& line : QByteArray(text).split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        // The entry is the text before any tab. Its last colon splits the key from the rights:
        // "user::rw-" gives key "user:", and "user:1001:rw-" gives key "user:1001".
        const QByteArray entry = parts.first();
        const qsizetype colon = entry.lastIndexOf(':');
        // Blank lines have no colon and are skipped. The mask is skipped because it grants no
        // account anything, so only real grantees are compared.
        if (colon < 0 || entry.startsWith("mask"))
            continue;
        // For "user:1001:rw-\t#effective:r--" the text after the comment's colon wins, giving
        // "r--". A line without a tab keeps its own rights.
        const QByteArray effective = parts.size() > 1 ? parts.last().mid(parts.last().indexOf(':') + 1) : entry.mid(colon + 1);
        rights[entry.left(colon).toStdString()] = effective.toStdString();
    }
    // The text from acl_to_any_text is released with acl_free, like the list itself.
    acl_free(text);
    return rights;
}

void setfacl(const QString& path, const QString& entries)
{
    // The "--" ends setfacl's options, so a path beginning with '-' is still read as a path.
    ASSERT_EQ(QProcess::execute(QStringLiteral("setfacl"), {QStringLiteral("-m"), entries, QStringLiteral("--"), path}), 0);
}

TEST(PosixAcl, NoEntryGainsRightsTheCommandDidNotGrant)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The umask is set to 022 so that, without a default list, the file created at the end would
    // come out 0644. The test then relies on the default list giving that mode itself.
    const mode_t oldUmask = ::umask(022);
    const AclAccount user1002{AclAccount::Kind::User, 1002};
    const AclAccount others{AclAccount::Kind::Others, 0};
    const struct {
        const char* name;
        mode_t mode;
        const char* before; // setfacl entries; empty for a plain file
        std::function<bool(const QString&)> change;
        std::map<std::string, std::string> after;
    } cases[] = {
        {"named user behind a narrow mask", 0600, "user:1001:rw-,mask::r--",
         [&](const QString& p) { return GrantAclRights(p, user1002, AclRights::Full); },
         {{"user:", "rw-"}, {"user:1001", "r--"}, {"user:1002", "rwx"}, {"group:", "---"}, {"other:", "---"}}},
        {"owning group of a plain file", 0640, "",
         [&](const QString& p) { return GrantAclRights(p, user1002, AclRights::ReadExecute); },
         {{"user:", "rw-"}, {"user:1002", "r-x"}, {"group:", "r--"}, {"other:", "---"}}},
        {"named group when others are granted", 0600, "group:1003:rwx,mask::r-x",
         [&](const QString& p) { return GrantAclRights(p, others, AclRights::Full); },
         {{"user:", "rw-"}, {"group:", "---"}, {"group:1003", "r-x"}, {"other:", "r-x"}}},
        {"removed list keeps the group within the mask", 0600, "group::r--,user:1001:rwx,mask::rwx",
         [](const QString& p) { return RemoveExtendedAcl(p); },
         {{"user:", "rw-"}, {"group:", "r--"}, {"other:", "---"}}},
    };
    for (const auto& c : cases) {
        // Each case gets its own file, named after the case.
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        ASSERT_EQ(::chmod(encoded(path).constData(), c.mode), 0);
        // An empty before string means the file keeps only its mode bits.
        if (*c.before)
            setfacl(path, QString::fromLatin1(c.before));
        EXPECT_TRUE(c.change(path)) << c.name;
        // The whole map is compared, so an extra entry or any widened right in any entry fails the
        // case.
        EXPECT_EQ(effectiveRights(path, ACL_TYPE_ACCESS), c.after) << c.name;
    }

    // A folder open to all gets its first default list: files made inside get what the
    // umask gives them, plus the granted entry, never rw for everyone.
    const QString folder = dir.filePath(QStringLiteral("open folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(encoded(folder).constData(), 0777), 0);
    ASSERT_TRUE(GrantAclRights(folder, user1002, AclRights::ReadExecute));
    const std::map<std::string, std::string> inherited{
        {"user:", "rwx"}, {"user:1002", "r-x"}, {"group:", "r-x"}, {"other:", "r-x"}};
    EXPECT_EQ(effectiveRights(folder, ACL_TYPE_DEFAULT), inherited);
    const QString made = folder + QStringLiteral("/made later");
    // Once a default list exists, the umask no longer applies. The requested 0666 is cut by the
    // inherited entries: rw- for the owner, r-- for the group and r-- for others, giving 0644.
    const int fd = ::open(encoded(made).constData(), O_CREAT | O_WRONLY, 0666);
    ASSERT_GE(fd, 0);
    ::close(fd);
    struct stat status {};
    ASSERT_EQ(::stat(encoded(made).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
    ::umask(oldUmask);
}

// The second account exchanges its own file in its own folder with a link to root's
// secret, again and again, while the setup changes the list of "its" file as root.
TEST(PosixAcl, ALinkSwappedInByAnotherAccountNeverTurnsTheChangeOnItsTarget)
{
    // Root is needed to create the second local user, to lchown files to it and to let the child
    // switch to it.
    if (::geteuid() != 0)
        GTEST_SKIP() << "making the second local user needs root";
    LocalUser attacker(QStringLiteral("a"));
    if (!attacker.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Mode 0755 lets the second account reach its folder inside the temporary directory.
    ASSERT_EQ(::chmod(encoded(dir.path()).constData(), 0755), 0);
    const QString secret = dir.filePath(QStringLiteral("secret"));
    {
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("root only");
    }
    ASSERT_EQ(::chmod(encoded(secret).constData(), 0600), 0);

    const QString folder = dir.filePath(QStringLiteral("attackers"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString object = folder + QStringLiteral("/data");
    const QString swap = folder + QStringLiteral("/swap");
    {
        QFile file(object);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The link is made while root still owns the folder. lchown then gives the link itself to the
    // second account and leaves the secret untouched.
    ASSERT_TRUE(QFile::link(secret, swap));
    // Owning both the folder and "data" lets the second account's process rename inside that
    // folder.
    for (const QString& path : {folder, object})
        ASSERT_EQ(::lchown(encoded(path).constData(), attacker.uid(), attacker.gid()), 0);
    ASSERT_EQ(::lchown(encoded(swap).constData(), attacker.uid(), attacker.gid()), 0);

    const pid_t swapper = ::fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        // The group is changed before the user, because once setuid drops root, setgid would no
        // longer be allowed. If either call fails, the child exits with 2, and the check on
        // WIFEXITED below catches it.
        if (::setgid(attacker.gid()) != 0 || ::setuid(attacker.uid()) != 0)
            ::_exit(2);
        for (;;)
            ::renameat2(AT_FDCWD, encoded(object).constData(), AT_FDCWD, encoded(swap).constData(), RENAME_EXCHANGE);
    }
    const AclAccount others{AclAccount::Kind::Others, 0};
    for (int round = 0; round < 300; ++round) {
        // Results are ignored: a call that meets the link may fail. Only the state of the secret
        // is judged afterwards.
        GrantAclRights(object, others, AclRights::Full);
        EmptyAcl(object);
        RemoveExtendedAcl(object);
    }
    ::kill(swapper, SIGKILL);
    int status = 0;
    ::waitpid(swapper, &status, 0);
    // A child still looping dies by SIGKILL and does not count as exited. Exiting on its own means
    // it never became the second account.
    EXPECT_FALSE(WIFEXITED(status)) << "the swapper could not become the second account";

    struct stat secretStatus {};
    ASSERT_EQ(::stat(encoded(secret).constData(), &secretStatus), 0);
    // The 07777 mask includes the setuid, setgid and sticky bits, so a change to any of them also
    // fails.
    EXPECT_EQ(secretStatus.st_mode & 07777, 0600u);
    EXPECT_EQ(secretStatus.st_uid, 0u);
    const std::map<std::string, std::string> untouched{{"user:", "rw-"}, {"group:", "---"}, {"other:", "---"}};
    // Only the three base entries may remain, with rights matching the 0600 mode.
    EXPECT_EQ(effectiveRights(secret, ACL_TYPE_ACCESS), untouched);
}

} // namespace
