// Where the programs' file dialogs open: for an account that may not write in the
// program's folder (another account of an install for all users), a folder it may.
#include "platform/paths/dialog_start_folder.h"
#include "tests/platform/paths/machine_root_fixture.h"
#include "tests/support/local_user.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

using tarn::paths::FileDialogStartFolder;

namespace {

// at() resolves a path under the fixture's temp folder, where every case builds its folders.
class DialogStartFolder : public MachineRootFixture {
protected:
    QString at(const char* relative) const { return QDir(temp.path()).filePath(QString::fromLatin1(relative)); }
};

} // namespace

TEST_F(DialogStartFolder, AnAccountThatMayNotWriteInTheProgramsFolderStartsInItsDocuments)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to act as a second account";
    const tarn::testing::LocalUser other(QStringLiteral("dialogs"));
    if (!other.exists())
        GTEST_SKIP() << "no second account could be made (useradd)";
    // Mode 0755 lets the second account pass through temp to the folders it is given.
    ASSERT_EQ(::chmod(QFile::encodeName(temp.path()).constData(), 0755), 0);
    for (const char* folder : {"program", "chosen", "home/Documents", "bare"})
        ASSERT_TRUE(QDir().mkpath(at(folder)));
    // The second account owns home, home/Documents and bare; program and chosen stay root's, so it
    // may not write there.
    for (const char* folder : {"home", "home/Documents", "bare"})
        ASSERT_EQ(::chown(QFile::encodeName(at(folder)).constData(), other.uid(), other.gid()), 0);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(at("home/.config")));

    // Each case holds a reason, HOME relative to temp, the folder chosen last (empty for none),
    // the program's folder and the folder expected. In the second case program is root's and
    // nothing was chosen, so the account's home/Documents is expected.
    const struct {
        const char* what;
        const char* home;
        QString lastUsed;
        QString programs;
        QString expected;
    } cases[] = {
        {"the folder chosen last stays, written or not", "home", at("chosen"), at("program"), at("chosen")},
        {"the program's own folder, read only", "home", QString(), at("program"), at("home/Documents")},
        {"a folder chosen last that is gone", "home", at("gone"), at("program"), at("home/Documents")},
        {"a program's choice the account may write in", "home", QString(), at("bare"), at("bare")},
        {"an account without a documents folder", "bare", QString(), at("program"), at("bare")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qputenv("HOME", QFile::encodeName(at(c.home)));
        // ActingAs switches to the second account for this iteration only; HOME was set before the
        // switch.
        const tarn::testing::ActingAs acting(other);
        ASSERT_TRUE(acting.ok());
        EXPECT_EQ(FileDialogStartFolder(c.lastUsed, c.programs), c.expected);
    }
    // The account that installed the program starts in its folder, as before.
    qputenv("HOME", QFile::encodeName(at("home")));
    EXPECT_EQ(FileDialogStartFolder(QString(), at("program")), at("program"));
}
