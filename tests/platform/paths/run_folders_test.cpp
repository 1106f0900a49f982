// A run holds the folders it works in and the names it listed: what it finds must stay
// what a walk from the root would find, as the run itself adds, removes and renames
// names, and as folders go behind its back; and a held folder is never exchanged for
// what another account puts at its name.
#include "platform/paths/run_folders.h"

#include "platform/paths/machine_root_access.h"
#include "platform/paths/native_files.h"
#include "platform/paths/paths.h"
#include "tests/platform/paths/machine_root_fixture.h"
#include "tests/support/local_user.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using tarn::files::MissingFolders;

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class RunFolders : public MachineRootFixture {
protected:
    QString windowsFolder = QStringLiteral("C:\\Program Files\\Maker\\Deep\\Deeper");
    QString nativeFolder() const { return root + QStringLiteral("/drive_c/Program Files/Maker/Deep/Deeper"); }
};

// Names the run makes, by any of the routines, are found without regard to case by the
// path conversions after them, and names it removes are no longer found: the list read
// once stays current.
TEST_F(RunFolders, NamesTheRunMakesAndRemovesAreFoundAsAWalkFindsThem)
{
    makeDir(QStringLiteral("drive_c/Program Files/Maker/Deep/Deeper"));
    makeFile(QStringLiteral("drive_c/Program Files/Maker/Deep/Deeper/Old.txt"));
    const tarn::paths::RunFolders run;
    QString why;
    // Listed before any of the names below is made.
    ASSERT_EQ(tarn::paths::toNative(windowsFolder + QStringLiteral("\\OLD.TXT")), nativeFolder() + "/Old.txt");

    ASSERT_TRUE(tarn::paths::WriteWholeFileAt(nativeFolder() + "/Written.txt", "w", &why)) << why.toStdString();
    ASSERT_TRUE(tarn::paths::CopyFileAt(nativeFolder() + "/Old.txt", nativeFolder() + "/Copied.txt", &why))
        << why.toStdString();
    ASSERT_TRUE(tarn::paths::RenameInFolderAt(nativeFolder() + "/Old.txt", "Renamed.txt", &why)) << why.toStdString();
    ASSERT_TRUE(tarn::paths::OpenFolderAt(nativeFolder() + "/Made/Below", MissingFolders::Make, &why))
        << why.toStdString();
    EXPECT_EQ(tarn::paths::toNative(windowsFolder + QStringLiteral("\\written.TXT")), nativeFolder() + "/Written.txt");
    EXPECT_EQ(tarn::paths::toNative(windowsFolder + QStringLiteral("\\COPIED.txt")), nativeFolder() + "/Copied.txt");
    EXPECT_EQ(tarn::paths::toNative(windowsFolder + QStringLiteral("\\renamed.txt")), nativeFolder() + "/Renamed.txt");
    EXPECT_EQ(tarn::paths::toNative(windowsFolder + QStringLiteral("\\made\\BELOW\\x.txt")),
              nativeFolder() + "/Made/Below/x.txt");
    EXPECT_EQ(tarn::paths::toNative(windowsFolder + QStringLiteral("\\old.txt")), nativeFolder() + "/old.txt")
        << "a name renamed away is no longer found";

    ASSERT_TRUE(tarn::paths::RemoveFileAt(nativeFolder() + "/Written.txt", &why)) << why.toStdString();
    EXPECT_EQ(tarn::paths::toNative(windowsFolder + QStringLiteral("\\written.txt")), nativeFolder() + "/written.txt");
}

// A folder the run removes, or that goes behind its back, is not written into as the
// removed folder: the next file at its name makes the folder anew and lands there.
TEST_F(RunFolders, AFolderRemovedDuringTheRunIsOpenedAnewAtItsName)
{
    const tarn::paths::RunFolders run;
    QString why;
    const QString file = nativeFolder() + "/a.txt";
    ASSERT_TRUE(tarn::paths::WriteWholeFileAt(file, "1", &why, tarn::files::FileAccess::Usual, MissingFolders::Make))
        << why.toStdString();
    ASSERT_TRUE(tarn::paths::RemoveFileAt(file, &why)) << why.toStdString();
    ASSERT_TRUE(tarn::paths::RemoveEmptyFolderAt(nativeFolder(), &why)) << why.toStdString();
    ASSERT_TRUE(tarn::paths::WriteWholeFileAt(file, "2", &why, tarn::files::FileAccess::Usual, MissingFolders::Make))
        << why.toStdString();
    EXPECT_EQ(contentsOf(file), "2");

    // Behind the run's back: the folders go and come again by another way.
    ASSERT_TRUE(QDir(root + "/drive_c/Program Files/Maker").removeRecursively());
    ASSERT_TRUE(tarn::paths::WriteWholeFileAt(file, "3", &why, tarn::files::FileAccess::Usual, MissingFolders::Make))
        << why.toStdString();
    EXPECT_EQ(contentsOf(file), "3");
    EXPECT_TRUE(tarn::paths::EntryAt(file));
}

// The files of a folder are converted from the folder found for the first of them, and
// that folder is found again once the run changes what its path leads to: it removes
// the folder and makes it in another case, it makes the exact name beside a folder that
// differed only in case, or the folder goes behind its back.
TEST_F(RunFolders, AFoldersFilesFollowItAsTheRunMakesAndRemovesItsNames)
{
    makeDir(QStringLiteral("drive_c/Program Files/Maker/Deep/Deeper"));
    const QString deep = root + QStringLiteral("/drive_c/Program Files/Maker/Deep");
    const tarn::paths::RunFolders run;
    QString why;
    ASSERT_EQ(tarn::paths::toNative(windowsFolder + QStringLiteral("\\a.txt")), deep + "/Deeper/a.txt");

    ASSERT_TRUE(tarn::paths::RemoveEmptyFolderAt(deep + "/Deeper", &why)) << why.toStdString();
    ASSERT_TRUE(tarn::paths::OpenFolderAt(deep + "/dEEPER", MissingFolders::Make, &why)) << why.toStdString();
    EXPECT_EQ(tarn::paths::toNative(windowsFolder + QStringLiteral("\\b.txt")), deep + "/dEEPER/b.txt");

    const QString upper = QStringLiteral("C:\\Program Files\\Maker\\Deep\\DEEPER");
    EXPECT_EQ(tarn::paths::toNative(upper + QStringLiteral("\\c.txt")), deep + "/dEEPER/c.txt");
    ASSERT_TRUE(tarn::paths::OpenFolderAt(deep + "/DEEPER", MissingFolders::Make, &why)) << why.toStdString();
    EXPECT_EQ(tarn::paths::toNative(upper + QStringLiteral("\\d.txt")), deep + "/DEEPER/d.txt");

    ASSERT_TRUE(QDir(deep).removeRecursively());
    makeDir(QStringLiteral("drive_c/Program Files/Maker/Deep/deeper"));
    EXPECT_EQ(tarn::paths::toNative(upper + QStringLiteral("\\e.txt")), deep + "/deeper/e.txt");
}

// The folder the run opened is the one checked when it was opened: another account that
// exchanges it for its own link afterwards leads none of the run's files to where the
// link points (they land in the folder opened, wherever it went), and a folder first
// opened through such a link is refused as the walk refuses it.
TEST_F(RunFolders, AFolderExchangedForAnotherAccountsLinkLeadsNothingThere)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to make a second local account";
    const tarn::testing::LocalUser other(QStringLiteral("r"));
    ASSERT_TRUE(other.exists());
    makeDir(QStringLiteral("drive_c/Program Files/Maker/Deep/Deeper"));
    const tarn::paths::RunFolders run;
    QString why;
    ASSERT_TRUE(tarn::paths::WriteWholeFileAt(nativeFolder() + "/a.txt", "1", &why)) << why.toStdString();

    const QString elsewhere = temp.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere + "/Deeper"));
    const QString deep = root + QStringLiteral("/drive_c/Program Files/Maker/Deep");
    ASSERT_TRUE(QDir().rename(deep, root + QStringLiteral("/drive_c/Program Files/Maker/Moved")));
    ASSERT_TRUE(QFile::link(elsewhere, deep));
    ASSERT_EQ(::lchown(QFile::encodeName(deep).constData(), other.uid(), other.gid()), 0);

    ASSERT_TRUE(tarn::paths::WriteWholeFileAt(nativeFolder() + "/b.txt", "2", &why)) << why.toStdString();
    EXPECT_FALSE(QFileInfo::exists(elsewhere + "/Deeper/b.txt"));
    EXPECT_EQ(contentsOf(root + QStringLiteral("/drive_c/Program Files/Maker/Moved/Deeper/b.txt")), "2");
    // A folder the run opens only after another account's link stands at its name.
    const QString linked = root + QStringLiteral("/drive_c/Program Files/Maker/Linked");
    ASSERT_TRUE(QFile::link(elsewhere, linked));
    ASSERT_EQ(::lchown(QFile::encodeName(linked).constData(), other.uid(), other.gid()), 0);
    EXPECT_FALSE(tarn::paths::WriteWholeFileAt(linked + "/Other/c.txt", "3", &why, tarn::files::FileAccess::Usual,
                                               MissingFolders::Make));
    EXPECT_TRUE(why.contains(QStringLiteral("another account"))) << why.toStdString();
    EXPECT_FALSE(QFileInfo::exists(elsewhere + "/Other"));
}

// A run that works in more folders than it may hold lets the least used go and opens
// them again from their parents: every folder is still reached, and the descriptors
// never run out (in a process of its own, with few).
TEST_F(RunFolders, MoreFoldersThanARunHoldsAreOpenedAgainWhenNeeded)
{
    const auto work = [this] {
        const rlimit few{256, 256};
        if (::setrlimit(RLIMIT_NOFILE, &few) != 0)
            return false;
        const tarn::paths::RunFolders run;
        const auto folder = [this](int i) { return root + QStringLiteral("/drive_c/many/d%1/e%2").arg(i % 10).arg(i); };
        QString why;
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < 600; ++i)
                if (!tarn::paths::OpenFolderAt(folder(i), pass == 0 ? MissingFolders::Make : MissingFolders::Refuse, &why))
                    return false;
        return tarn::paths::WriteWholeFileAt(folder(7) + "/file.txt", "7", &why)
               && contentsOf(root + "/drive_c/many/d7/e7/file.txt") == "7";
    };
    EXPECT_EXIT(std::_Exit(work() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

} // namespace
