// A run as root reaches a program or library named outside the machine root (a Z: path)
// by the walk from "/" that the machine root itself gets: a link of another account on
// the way to root's own folder is refused, not followed, whether the link lies in that
// account's folder or in a folder every account may add names to.
#include "tests/setup/files/packed_run.h"
#include "tests/support/local_user.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tarn::setup::testing;

namespace {

QString windowsForm(const QString& native)
{
    return "Z:" + QString(native).replace(u'/', u'\\');
}

} // namespace

// Root's own program and library lie in a folder only root may enter; the account's
// link leads there. "Run Program" and "Register Library" through the link start and load
// nothing: each answers its failure, and the trace log names the account's folder or
// link with its owner. Root's program named by root's own folders still runs.
TEST(PackedOutsideTheRoot, RootFollowsNoLinkOfAnotherAccountToItsProgramOrLibrary)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the rule is root's; making the second account needs root too";
    tarn::testing::LocalUser account(QStringLiteral("z"));
    if (!account.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    SetupFolder f;
    QTemporaryDir place;
    ASSERT_EQ(::chmod(QFile::encodeName(place.path()).constData(), 0755), 0);
    const QString started = f.path("started");
    ASSERT_TRUE(QDir().mkpath(started));
    const QString only = place.filePath("only");
    ASSERT_TRUE(QDir().mkpath(only));
    ASSERT_EQ(::chmod(QFile::encodeName(only).constData(), 0700), 0);
    WriteAll(only + "/prog", ("#!/bin/sh\ntouch '" + started + "/prog'\nexit 7\n").toUtf8());
    ASSERT_EQ(::chmod(QFile::encodeName(only + "/prog").constData(), 0755), 0);
    ASSERT_TRUE(QFile::copy(QStringLiteral(FOREIGN_LIBRARY_FILE), only + "/lib.so"));
    const auto giveToAccount = [&](const QString& native) {
        ASSERT_EQ(::lchown(QFile::encodeName(native).constData(), account.uid(), account.gid()), 0);
    };
    // The account's home with a public folder, and a shared folder as /tmp is.
    ASSERT_TRUE(QDir().mkpath(place.filePath("ann/pub")));
    giveToAccount(place.filePath("ann"));
    giveToAccount(place.filePath("ann/pub"));
    ASSERT_TRUE(QFile::link(only, place.filePath("ann/pub/x")));
    giveToAccount(place.filePath("ann/pub/x"));
    ASSERT_TRUE(QDir().mkpath(place.filePath("shared")));
    ASSERT_EQ(::chmod(QFile::encodeName(place.filePath("shared")).constData(), 01777), 0);
    ASSERT_TRUE(QFile::link(only, place.filePath("shared/x")));
    giveToAccount(place.filePath("shared/x"));

    struct Case {
        const char* variable;
        QString folder; // the way to root's folder
        QString because; // the folder or link refused, and why
    };
    const Case cases[] = {
        {"HOME", place.filePath("ann/pub/x"), place.filePath("ann") + ": it belongs to " + account.name()},
        {"SHARED", place.filePath("shared/x"), place.filePath("shared/x") + ": it is a link of another account"},
    };
    QString body = Command("Run Program", {windowsForm(only + "/prog"), "TRUE", "", "TRUE", "OWN"}) + Keep("OWN");
    for (const Case& c : cases) {
        const QString run = QStringLiteral("RUN") + c.variable;
        const QString registered = QStringLiteral("REG") + c.variable;
        body += Command("Run Program", {windowsForm(c.folder + "/prog"), "TRUE", "", "TRUE", run}) + Keep(run);
        body += Command("Register Library", {windowsForm(c.folder + "/lib.so"), "TRUE", registered}) + Keep(registered);
    }
    const QString log = f.path("trace.log");
    const PackedOutcome outcome = RunPackedWith(f, body, {"/s", "/l=" + log});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
    EXPECT_EQ(outcome.kept.value("K_OWN"), "7") << "root's own program, reached through root's folders, runs";
    const QString traced = QString::fromUtf8(ReadAll(log));
    for (const Case& c : cases) {
        EXPECT_EQ(outcome.kept.value(QStringLiteral("K_RUN") + c.variable), "-1") << c.variable;
        EXPECT_EQ(outcome.kept.value(QStringLiteral("K_REG") + c.variable), "FALSE") << c.variable;
        for (const QString& command : {QStringLiteral("Run Program: "), QStringLiteral("Register Library: ")})
            EXPECT_TRUE(traced.contains(command + c.because)) << command.toStdString() << "\n" << traced.toStdString();
    }
    EXPECT_EQ(QDir(started).entryList(QDir::Files), QStringList{"prog"}) << "only the run by root's own way";
    EXPECT_FALSE(QFileInfo::exists(f.machineRoot() + "/foreign-library-loaded")) << "root loaded the library";
}
