// Root runs the suite's setup into a machine root that only root can change, in which
// the suite's program folder was opened to a second account (as a script's access
// commands can open a folder): that account's library at the place of the control
// library CELTA10 is never loaded, not by a first installation, a repair or a removal.
// Each such run ends with an error naming the place and its owner in the trace log; a
// first installation is rolled back.
#include "platform/installer/installer.h"
#include "platform/paths/paths.h"
#include "tests/setup/suite/suite_machine.h"
#include "tests/support/local_user.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tarn::setup::testing;

namespace {

const QString kProductCode = QStringLiteral("{A68B2602-3BA4-43A0-A9B8-4DC9822BEE6F}");

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class SuiteRootRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the rule is root's; making the second account needs root too";
        if (!account.exists())
            GTEST_SKIP() << "useradd could not make the test user";
    }
    QString programFolder() const { return m.root() + QStringLiteral("/drive_c/Program Files/TarnQ750 Suite"); }
    QString library() const { return programFolder() + QStringLiteral("/libCELTA10.so"); }
    QString loadedMark() const { return m.root() + QStringLiteral("/foreign-library-loaded"); }
    // The folder opened to the account, who puts his own library at the control library's place.
    void plantTheAccountsLibrary()
    {
        ASSERT_TRUE(QDir().mkpath(programFolder()));
        ASSERT_EQ(::chown(QFile::encodeName(programFolder()).constData(), account.uid(), account.gid()), 0);
        QFile::remove(library());
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARN_FOREIGN_LIBRARY), library()));
        ASSERT_EQ(::chown(QFile::encodeName(library()).constData(), account.uid(), account.gid()), 0);
    }
    // The reason in the trace log: the account's library, or its folder when a repair put
    // root's library back in it, named with its owner.
    void expectRefusalIn(const QString& log)
    {
        const QByteArray traced = contents(log);
        const QString folder = QDir(programFolder()).canonicalPath();
        const auto refused = [&](const QString& place) {
            return traced.contains((QStringLiteral("Register Library: ") + place + QStringLiteral(": it belongs to ")
                                    + account.name()).toUtf8());
        };
        EXPECT_TRUE(refused(folder) || refused(folder + QStringLiteral("/libCELTA10.so"))) << traced.toStdString();
        EXPECT_FALSE(QFileInfo::exists(loadedMark())) << "root loaded the account's library";
    }

    tarn::testing::LocalUser account{QStringLiteral("f")};
    SuiteMachine m;
};

TEST_F(SuiteRootRuns, AFirstInstallationOverTheAccountsLibraryFailsAndIsRolledBack)
{
    plantTheAccountsLibrary();
    const QString log = m.path(QStringLiteral("install.log"));
    const int status = m.run(m.setupProgram(), {QStringLiteral("/s"), QStringLiteral("/l=") + log});
    EXPECT_NE(status, 0) << m.output().toStdString();
    EXPECT_NE(status, -1) << "the setup did not end: " << m.output().toStdString();
    expectRefusalIn(log);
    EXPECT_EQ(tarn::installer::Installer::queryProductState(kProductCode), tarn::installer::state::Unknown);
    EXPECT_TRUE(m.uninstallString().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(programFolder() + QStringLiteral("/TarnQ750"))) << "the installation was rolled back";
}

TEST_F(SuiteRootRuns, ARepairOrARemovalNeverLoadsTheAccountsLibrary)
{
    ASSERT_EQ(m.run(m.setupProgram(), {QStringLiteral("/s")}), 0) << m.output().toStdString();
    const QByteArray ours = contents(library());
    plantTheAccountsLibrary();

    const QString repair = m.path(QStringLiteral("repair.log"));
    int status = m.run(m.setupProgram(), {QStringLiteral("/s"), QStringLiteral("/l=") + repair});
    EXPECT_NE(status, 0) << m.output().toStdString();
    EXPECT_NE(status, -1) << "the setup did not end: " << m.output().toStdString();
    expectRefusalIn(repair);

    const QString removal = m.path(QStringLiteral("remove.log"));
    status = m.runUninstallString({QStringLiteral("/s"), QStringLiteral("/l=") + removal});
    EXPECT_NE(status, 0) << m.output().toStdString();
    EXPECT_NE(status, -1) << "the setup did not end: " << m.output().toStdString();
    expectRefusalIn(removal);
    EXPECT_FALSE(m.uninstallString().isEmpty()) << "the suite stays installed: nothing was removed";
    EXPECT_TRUE(QFileInfo::exists(programFolder() + QStringLiteral("/TarnQ750")));

    // Root takes the folder back and puts the real library in again: the removal goes through.
    ASSERT_EQ(::chown(QFile::encodeName(programFolder()).constData(), 0, 0), 0);
    ASSERT_TRUE(QFile::remove(library()));
    QFile real(library());
    ASSERT_TRUE(real.open(QIODevice::WriteOnly));
    ASSERT_EQ(real.write(ours), ours.size());
    real.close();
    EXPECT_EQ(m.runUninstallString({QStringLiteral("/s")}), 0) << m.output().toStdString();
    EXPECT_TRUE(m.uninstallString().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(loadedMark()));
}

} // namespace
