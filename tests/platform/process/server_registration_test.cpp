// A program that registers itself is started with "/regserver" or "/unregserver"; as
// root, one that another account could have changed is not started, and the reason
// names its owner.
#include "platform/process/server_registration.h"
#include "tests/support/local_user.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A server program that writes its command line into `record` once it ran.
QString serverProgram(const QTemporaryDir& dir, const QString& record)
{
    const QString program = dir.filePath(QStringLiteral("server.exe"));
    QFile file(program);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("#!/bin/sh\nprintf '%s' \"$1\" > '" + record + "'.part && mv '" + record + "'.part '" + record + "'\n")
                   .toUtf8());
    file.close();
    EXPECT_EQ(::chmod(QFile::encodeName(program).constData(), 0755), 0);
    return program;
}

// What the started server wrote, once it is there (it runs on without being waited for).
QByteArray recordOnceWritten(const QString& record)
{
    QDeadlineTimer deadline(60000);
    while (!QFileInfo::exists(record) && !deadline.hasExpired())
        QThread::msleep(10);
    QFile file(record);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<not written>");
}

TEST(ServerRegistration, AProgramServerIsStartedWithItsFlag)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString record = dir.filePath(QStringLiteral("record"));
    const QString program = serverProgram(dir, record);
    QString why;
    ASSERT_TRUE(tarn::process::RegisterServerFile(program, true, &why)) << why.toStdString();
    EXPECT_EQ(recordOnceWritten(record), QByteArray("/regserver"));
}

TEST(ServerRegistration, RootStartsNoProgramServerOfAnotherAccount)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the rule is root's; making the second account needs root too";
    tarn::testing::LocalUser account(QStringLiteral("e"));
    if (!account.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString record = dir.filePath(QStringLiteral("record"));
    const QString program = serverProgram(dir, record);
    ASSERT_EQ(::chown(QFile::encodeName(program).constData(), account.uid(), account.gid()), 0);
    QString why;
    EXPECT_FALSE(tarn::process::RegisterServerFile(program, false, &why));
    EXPECT_TRUE(why.startsWith(QFileInfo(program).canonicalFilePath() + QStringLiteral(": it belongs to ") + account.name()))
        << why.toStdString();
    EXPECT_FALSE(QFileInfo::exists(record));
}

} // namespace
