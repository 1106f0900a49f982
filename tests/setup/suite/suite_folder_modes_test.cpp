// Root installs the suite where the umask would leave new folders writable by their
// group (002), and where a default access list above the machine root hands a second
// account write access to everything made below it: the installation succeeds, and
// every folder it made has the mode the installer gave it, 0755 or 0700, with no access
// list of its own.
#include "tests/setup/suite/suite_machine.h"
#include "tests/support/local_user.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace tarn::setup::testing;

namespace {

// The folders below the root whose mode or access list another account could use to
// write them, each with what is wrong.
QStringList openFoldersBelow(const QString& root)
{
    QStringList open;
    QDirIterator it(root, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray folder = QFile::encodeName(it.next());
        struct stat status {};
        if (::lstat(folder.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            continue;
        const mode_t mode = status.st_mode & 07777;
        if (mode != 0755 && mode != 0700)
            open << it.filePath() + ": mode " + QString::number(mode, 8);
        for (const char* list : {"system.posix_acl_access", "system.posix_acl_default"}) {
            if (::lgetxattr(folder.constData(), list, nullptr, 0) >= 0 || errno != ENODATA)
                open << it.filePath() + ": " + QLatin1String(list);
        }
    }
    return open;
}

class SuiteFolderModes : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the folders are root's; making the second account needs root too";
        if (!account.exists())
            GTEST_SKIP() << "useradd could not make the test user";
    }
    void installAndExpectEveryFolderClosed()
    {
        const QString log = m.path(QStringLiteral("install.log"));
        const int status = m.run(m.setupProgram(), {QStringLiteral("/s"), QStringLiteral("/l=") + log});
        QFile traced(log);
        ASSERT_EQ(status, 0) << m.output().toStdString()
                             << (traced.open(QIODevice::ReadOnly) ? traced.readAll().toStdString() : std::string());
        ASSERT_TRUE(QFile::exists(m.root() + QStringLiteral("/drive_c/Program Files/TarnQ750 Suite/TarnQ750")));
        EXPECT_EQ(openFoldersBelow(m.root()), QStringList());
    }

    tarn::testing::LocalUser account{QStringLiteral("m")};
    SuiteMachine m;
};

TEST_F(SuiteFolderModes, AnInstallUnderUmask002MakesNoFolderItsGroupMayWrite)
{
    const mode_t before = ::umask(002);
    installAndExpectEveryFolderClosed();
    ::umask(before);
}

TEST_F(SuiteFolderModes, AnInstallUnderADefaultAccessListMakesNoFolderTheAccountMayWrite)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("setfacl"),
                                {QStringLiteral("-d"), QStringLiteral("-m"), QStringLiteral("u:") + account.name() + QStringLiteral(":rwx"),
                                 m.root()}),
              0);
    installAndExpectEveryFolderClosed();
}

} // namespace
