// The folders a run makes and goes on in: each one is held from when the run made or
// first reached it, so what another account puts at its name later leads nothing there.
#include "platform/installer/install_journal.h"
#include "platform/paths/run_folders.h"
#include "package_fixture.h"
#include "tests/support/local_user.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace tarn::installer {
namespace {

using tarn::testing::LocalUser;
using testing::readAll;

class JournalFoldersTest : public testing::MachineRootFixture {};

// Another account exchanges a folder the run made for its own link: the folders and files
// the run makes below it go on into the folder made (wherever it was moved), none where
// the link points. A folder the run first reaches through such a link is refused, naming
// the path and why.
TEST_F(JournalFoldersTest, AFolderTheRunMadeIsNotExchangedForAnotherAccountsLink)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to make a second local account";
    const LocalUser other(QStringLiteral("f"));
    if (!other.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    const QString elsewhere = work.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString product = root.filePath(QStringLiteral("drive_c/Program Files/Maker"));
    const auto plantLink = [&](const QString& at) {
        ASSERT_TRUE(QFile::link(elsewhere, at));
        ASSERT_EQ(::lchown(QFile::encodeName(at).constData(), other.uid(), other.gid()), 0);
    };
    {
        const paths::RunFolders run;
        registry::Registry reg;
        InstallJournal journal(reg);
        ASSERT_TRUE(journal.isReady()) << journal.error().toStdString();
        ASSERT_TRUE(journal.makeFolder(product + QStringLiteral("/Deep"))) << journal.error().toStdString();

        ASSERT_TRUE(QDir().rename(product + QStringLiteral("/Deep"), product + QStringLiteral("/Moved")));
        plantLink(product + QStringLiteral("/Deep"));
        ASSERT_TRUE(journal.placeBytes("placed", product + QStringLiteral("/Deep/Below/file.txt")))
            << journal.error().toStdString();
        EXPECT_EQ(readAll(product + QStringLiteral("/Moved/Below/file.txt")), "placed");

        plantLink(product + QStringLiteral("/Linked"));
        EXPECT_FALSE(journal.makeFolder(product + QStringLiteral("/Linked/Other")));
        const QString said = journal.error();
        EXPECT_TRUE(said.startsWith(QStringLiteral("Cannot reach the folder %1/Linked/Other: ").arg(product))
                    && said.contains(QStringLiteral("it is a link of another account")))
            << said.toStdString();
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
    }
    EXPECT_TRUE(QDir(elsewhere).isEmpty()) << "the roll-back follows no link either";
}

} // namespace
} // namespace tarn::installer
