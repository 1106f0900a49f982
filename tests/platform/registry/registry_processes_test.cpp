// Two processes on one registry database: what one writes the other reads exactly, and
// neither fails while the other writes.
#include "platform/registry/registry.h"
#include "tests/platform/registry/registry_fixture.h"
#include "tests/platform/registry/registry_samples.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <array>

#include <sqlite3.h>

using namespace tarn::registry;

namespace {

class RegistryProcesses : public RegistryFixture {
protected:
    // Starts the peer program on this test's database.
    void startPeer(QProcess& peer, const QStringList& arguments)
    {
        peer.setProgram(QCoreApplication::applicationDirPath() + "/tarn_registry_peer");
        peer.setArguments(QStringList{arguments.first(), dbPath} + arguments.mid(1));
        peer.start();
        ASSERT_TRUE(peer.waitForStarted()) << peer.errorString().toStdString();
    }

    // Runs the peer to its end and expects it to succeed.
    void runPeer(const QStringList& arguments)
    {
        QProcess peer;
        startPeer(peer, arguments);
        waitForSuccess(peer);
    }

    void waitForSuccess(QProcess& peer)
    {
        if (peer.state() != QProcess::NotRunning) {
            ASSERT_TRUE(peer.waitForFinished(120000));
        }
        EXPECT_EQ(peer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();
    }

    void waitForReady(QProcess& peer)
    {
        while (!peer.canReadLine())
            ASSERT_TRUE(peer.waitForReadyRead(60000)) << peer.readAllStandardError().toStdString();
        ASSERT_EQ(peer.readLine(), "ready\n");
    }
};

TEST_F(RegistryProcesses, EveryTypeWrittenHereReadsBackThere)
{
    for (const RegistrySample& s : registrySamples())
        ASSERT_TRUE(registry->setValue(Root::CurrentUser, "Software\\Here", s.name, s.value));
    runPeer({"check-samples", "Software\\Here"});
}

TEST_F(RegistryProcesses, EveryTypeWrittenThereReadsBackHere)
{
    runPeer({"write-samples", "Software\\There"});
    QStringList expectedNames;
    for (const RegistrySample& s : registrySamples()) {
        expectedNames.append(s.name);
        EXPECT_EQ(registry->value(Root::LocalMachine, "SOFTWARE\\there", s.name), s.value) << s.name.toStdString();
    }
    EXPECT_EQ(registry->valueNames(Root::LocalMachine, "Software\\There"), expectedNames);
}

// A commit is whole without the connection's close: a process that dies after its
// commits, with no connection left open anywhere, leaves every value to the next one.
TEST_F(RegistryProcesses, WhatAProcessCommittedStaysWhenItDiesWithoutClosing)
{
    registry.reset();
    runPeer({"write-samples-and-die", "Software\\Died"});
    const Registry after(dbPath);
    ASSERT_TRUE(after.isOpen()) << after.lastError().toStdString();
    for (const RegistrySample& s : registrySamples())
        EXPECT_EQ(after.value(Root::LocalMachine, "Software\\Died", s.name), s.value) << s.name.toStdString();
}

TEST_F(RegistryProcesses, ReadsAndWritesGoOnWhileTheOtherProcessWrites)
{
    constexpr int peerWrites = 300;
    QProcess peer;
    startPeer(peer, {"count", QString::number(peerWrites)});
    waitForReady(peer);

    // The peer's counter only grows, and every read and write here succeeds meanwhile.
    quint32 lastSeen = 0;
    int ownWrites = 0;
    while (peer.state() != QProcess::NotRunning || ownWrites == 0) {
        ++ownWrites;
        ASSERT_TRUE(registry->setValue(Root::CurrentUser, "Software\\Own", QStringLiteral("v%1").arg(ownWrites),
                                       Value::fromDWord(quint32(ownWrites))))
            << registry->lastError().toStdString();
        const std::optional<Value> counter = registry->value(Root::CurrentUser, "Software\\Shared", "Count");
        if (counter) {
            ASSERT_EQ(counter->type, ValueType::DWord);
            EXPECT_GE(counter->dword, lastSeen);
            lastSeen = counter->dword;
        }
        peer.waitForFinished(0);
    }
    waitForSuccess(peer);

    EXPECT_EQ(registry->value(Root::CurrentUser, "Software\\Shared", "Count"), Value::fromDWord(peerWrites));
    EXPECT_EQ(registry->subKeys(Root::CurrentUser, "Software\\Peer").size(), peerWrites);
    EXPECT_EQ(registry->valueNames(Root::CurrentUser, "Software\\Own").size(), ownWrites);
}

TEST_F(RegistryProcesses, AWriterWaitsForAnotherProcessesTransaction)
{
    // Hold the write lock from a connection of our own, as another program's write would.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath.toUtf8().constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    QProcess peer;
    startPeer(peer, {"count", "1"});
    waitForReady(peer);
    // Give the peer time to run into the lock; it must wait, not give up.
    QThread::msleep(500);
    EXPECT_EQ(peer.state(), QProcess::Running);

    EXPECT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);
    waitForSuccess(peer);
    EXPECT_EQ(registry->value(Root::CurrentUser, "Software\\Shared", "Count"), Value::fromDWord(1));
}

TEST_F(RegistryProcesses, ProgramsOpeningOneNewDatabaseTogetherAllFindTheRegistry)
{
    // Four programs start at once on a machine root that has no registry yet: each must
    // wait for whichever creates the tables, never take the half-made file for a
    // database of another kind. The race is narrow (one round in ten or so lost it), so
    // it runs many times; the programs' own start-up spreads their openings over the
    // moment another one creates the tables.
    constexpr int rounds = 40;
    constexpr int programs = 4;
    for (int round = 0; round < rounds; ++round) {
        const QString fresh = QDir(temp.path()).filePath(QStringLiteral("fresh%1.db").arg(round));
        std::array<QProcess, programs> peers;
        for (QProcess& peer : peers) {
            peer.setProgram(QCoreApplication::applicationDirPath() + "/tarn_registry_peer");
            peer.setArguments({"open", fresh});
            peer.start();
        }
        for (QProcess& peer : peers) {
            waitForSuccess(peer);
            if (HasFailure())
                FAIL() << "round " << round;
        }
        tarn::registry::Registry check(fresh);
        ASSERT_TRUE(check.isOpen()) << check.lastError().toStdString();
        EXPECT_TRUE(check.createKey(Root::LocalMachine, QStringLiteral("Software\\Tarn"))) << "round " << round;
    }
}

} // namespace
