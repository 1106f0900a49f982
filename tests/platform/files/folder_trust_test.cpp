// Who else may change a folder, as the refusals name them: every account, the members of
// its group as they are now (a user's own group, whose only member is its owner, named as
// such), and whoever may join that group later.
#include "platform/files/folder_trust.h"
#include "tests/support/local_user.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using tarn::files::WhoElseMayWrite;

namespace {

struct stat entry(uid_t owner, gid_t group, mode_t mode)
{
    struct stat status {};
    status.st_uid = owner;
    status.st_gid = group;
    status.st_mode = S_IFDIR | mode;
    return status;
}

} // namespace

TEST(FolderTrust, EachReasonSaysWhoElseMayWrite)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the groups are made with a second account, which needs root";
    tarn::testing::LocalUser user(QStringLiteral("g"));
    if (!user.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    const QString group = QStringLiteral("%1 (gid %2)").arg(user.name()).arg(user.gid());
    const struct {
        const char* what;
        struct stat status;
        QString who;
    } cases[] = {
        {"writable by its owner alone", entry(user.uid(), user.gid(), 0755), {}},
        {"writable by all", entry(user.uid(), user.gid(), 0757), QStringLiteral("every account of this machine")},
        {"a user's own group, as umask 002 leaves ~/.local",
         entry(user.uid(), user.gid(), 0775),
         QStringLiteral("any account added later to its group %1, whose only member now is its owner %2")
             .arg(group, user.name())},
        {"another account's group", entry(0, user.gid(), 0775),
         QStringLiteral("the members of its group %1 (%2), and any account added to it later").arg(group, user.name())},
        {"a group that is not known", entry(user.uid(), 3999999999u, 0770),
         QStringLiteral("the members of its group gid 3999999999, and any account added to it later")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WhoElseMayWrite(-1, c.status), c.who) << c.what;
}
