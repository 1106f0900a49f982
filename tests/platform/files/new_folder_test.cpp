// The folders this suite makes: the mode asked for, whatever the umask or a default
// access list of the folder above says, and no access list of their own.
#include "platform/files/below_folder.h"
#include "platform/files/new_folder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tarn::files {
namespace {

mode_t modeOf(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

bool hasAccessList(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    for (const char* list : {"system.posix_acl_access", "system.posix_acl_default"})
        if (::lgetxattr(name.constData(), list, nullptr, 0) >= 0 || errno != ENODATA)
            return true;
    return false;
}

// Folders made on the way below a folder, under each umask, with and without a default
// access list above that would hand another account write access.
TEST(NewFolder, GetsItsModeWhateverTheUmaskOrADefaultAccessListAboveSays)
{
    struct Case {
        mode_t umask;
        bool defaultAccessList;
        mode_t expected;
    };
    const Case cases[] = {
        {002, false, 0755}, {002, true, 0755}, {022, true, 0755}, {027, true, 0700}, {077, false, 0700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "umask " << std::oct << c.umask << (c.defaultAccessList ? ", access list" : ""));
        QTemporaryDir top;
        if (c.defaultAccessList) {
            ASSERT_EQ(QProcess::execute(QStringLiteral("setfacl"), {QStringLiteral("-d"), QStringLiteral("-m"),
                                                                    QStringLiteral("u:nobody:rwx"), top.path()}),
                      0);
        }
        const FileHandle at(::open(QFile::encodeName(top.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(at);
        const mode_t before = ::umask(c.umask);
        QString why;
        const FileHandle made = OpenFolderBelow(at.get(), QStringLiteral("a/b"), MissingFolders::Make, &why);
        ::umask(before);
        ASSERT_TRUE(made) << why.toStdString();
        for (const QString& folder : {top.filePath(QStringLiteral("a")), top.filePath(QStringLiteral("a/b"))}) {
            EXPECT_EQ(modeOf(folder), c.expected) << folder.toStdString();
            EXPECT_FALSE(hasAccessList(folder)) << folder.toStdString();
        }
    }
}

// What stands at the name already is no folder made here: it keeps its mode.
TEST(NewFolder, LeavesAFolderThatStandsAlreadyAsItIs)
{
    QTemporaryDir top;
    const QString standing = top.filePath(QStringLiteral("standing"));
    ASSERT_EQ(::mkdir(QFile::encodeName(standing).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(standing).constData(), 0777), 0);
    const FileHandle at(::open(QFile::encodeName(top.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_EQ(MakeFolderAt(at.get(), "standing", 0755), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(modeOf(standing), mode_t(0777));
}

} // namespace
} // namespace tarn::files
