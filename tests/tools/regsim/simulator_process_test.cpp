// The simulator as its own process on a pseudo-terminal, driven the way the configurator
// and the firmware loader drive a regulator.
#include "platform/serial/serial_port.h"
#include "tests/support/regsim_process.h"
#include "tests/tools/regsim/line_client.h"
#include "tools/regsim/device_link.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using tarn::test::LineClient;
using tarn::test::RegSim;
using tarn::test::RegSimOptions;
using tarn::test::WireEntry;

namespace {

const QByteArray kPrompt("> \n\r");

// Generous: a reply of a hundred bytes takes a fifth of a second at 4800 baud.
constexpr int kReplyTimeoutMs = 3000;
// How long a silence has to last before a test takes it as no answer.
constexpr int kSilenceMs = 600;

RegSimOptions onPort(int port, const QString& root = {})
{
    RegSimOptions options;
    options.port = port;
    options.root = root;
    options.startTimeoutMs = 5000;
    return options;
}

class SimulatorProcess : public ::testing::Test {
protected:
    void start(RegSimOptions options = {})
    {
        sim_ = std::make_unique<RegSim>(options);
        ASSERT_TRUE(sim_->isRunning()) << sim_->errorText().toStdString();
    }
    void connect(int baud = 4800)
    {
        ASSERT_TRUE(client_.open(sim_->devicePath(), baud)) << sim_->devicePath().toStdString();
    }
    QByteArray ask(const QByteArray& line) { return client_.exchange(line, kPrompt, kReplyTimeoutMs); }

    // A simulator that crashed or leaked on the way out fails the test that ran it.
    void TearDown() override
    {
        client_.close();
        if (sim_) {
            EXPECT_TRUE(sim_->stop()) << sim_->errorText().toStdString();
        }
    }

    std::unique_ptr<RegSim> sim_;
    LineClient client_;
};

TEST_F(SimulatorProcess, AnswersAtItsOwnSpeedOnlyAndExportsItsRoot)
{
    start();
    EXPECT_EQ(qEnvironmentVariable("TARN_ROOT"), sim_->root());
    EXPECT_TRUE(QFileInfo(sim_->devicePath()).isSymLink());
    connect(4800);
    EXPECT_EQ(ask("Read cnf 11="), "Read cnf 11=1200\r\n" + kPrompt);

    ASSERT_TRUE(client_.setBaud(9600));
    client_.discard();
    client_.write("Read cnf 11=\r");
    EXPECT_EQ(client_.readFor(kSilenceMs), "");

    // What was dropped at the wrong speed leaves no half line behind.
    ASSERT_TRUE(client_.setBaud(4800));
    EXPECT_EQ(ask("Read cnf 12="), "Read cnf 12=100\r\n" + kPrompt);
}

// The simulator is often the first program that runs in a machine root: the root it
// makes is private to the account, as every program makes it.
TEST_F(SimulatorProcess, MakesAMissingMachineRootPrivate)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString root = temp.filePath("fresh/root");
    const mode_t savedMask = ::umask(022);
    start(onPort(1, root));
    ::umask(savedMask);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(root).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0700));
    EXPECT_TRUE(QFileInfo(sim_->devicePath()).isSymLink());
    // Ended before its root goes.
    EXPECT_TRUE(sim_->stop()) << sim_->errorText().toStdString();
    sim_.reset();
}

TEST_F(SimulatorProcess, KeepsAnEditAcrossCloseAndReopenOfThePort)
{
    start();
    connect();
    EXPECT_EQ(ask("Edit cnf 11=1500"), "Edit cnf 11=1500\r\n" + kPrompt);
    client_.close();
    connect();
    EXPECT_EQ(ask("Read cnf 11="), "Read cnf 11=1500\r\n" + kPrompt);
    client_.close();

    // The same through the serial stack the programs use.
    QSerialPort port;
    port.setPortName(QFileInfo(sim_->devicePath()).canonicalFilePath());
    ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
    port.setBaudRate(4800);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.write("Read cnf 11=\r");
    QByteArray reply;
    while (!reply.contains(kPrompt) && port.waitForReadyRead(kReplyTimeoutMs))
        reply += port.readAll();
    EXPECT_EQ(reply, "Read cnf 11=1500\r\n" + kPrompt);
    port.close();

    connect();
    EXPECT_EQ(ask("Read cnf 11="), "Read cnf 11=1500\r\n" + kPrompt);
}

TEST_F(SimulatorProcess, PowerCycleKeepsSavedValuesAndDropsUnsavedOnes)
{
    start();
    connect();
    ask("Edit cnf 11=1300");
    EXPECT_EQ(ask("Save all"), "Save all\r\nSAVE ALL \n\r" + kPrompt);
    ask("Edit cnf 12=555");
    ASSERT_TRUE(sim_->setItem("reg", 12, 900)); // unsaved too
    EXPECT_EQ(sim_->item("cnf", 12), 555);
    EXPECT_EQ(sim_->item("cnf", 12, true), 100);

    ASSERT_TRUE(sim_->powerCycle());
    EXPECT_EQ(ask("Read cnf 11="), "Read cnf 11=1300\r\n" + kPrompt);
    EXPECT_EQ(ask("Read cnf 12="), "Read cnf 12=100\r\n" + kPrompt);
    EXPECT_EQ(ask("Read reg 12="), "Read reg 12=1100\r\n" + kPrompt);

    ASSERT_TRUE(sim_->setItem("reg", 12, 900, true));
    ASSERT_TRUE(sim_->powerCycle());
    EXPECT_EQ(ask("Read reg 12="), "Read reg 12=900\r\n" + kPrompt);
}

TEST_F(SimulatorProcess, ControlChannelRefusesWhatItCannotDo)
{
    start();
    EXPECT_FALSE(sim_->setItem("xyz", 1, 5));
    EXPECT_FALSE(sim_->setItem("lim", 9, 5));
    EXPECT_FALSE(sim_->setItemLimits("cnf", 11, 10, 5));
    EXPECT_FALSE(sim_->setFault("mode=explode"));
    EXPECT_FALSE(sim_->errorText().isEmpty());
    EXPECT_FALSE(sim_->setBaud(4321));
    EXPECT_FALSE(sim_->setMeteringRecord({1, 2, 3}));
    EXPECT_EQ(sim_->command({{"cmd", "dance"}}).value("ok").toBool(true), false);
    // Still serving after the refusals.
    EXPECT_TRUE(sim_->setItem("cnf", 11, 1250));
    connect();
    EXPECT_EQ(ask("Read cnf 11="), "Read cnf 11=1250\r\n" + kPrompt);
}

TEST_F(SimulatorProcess, ClampsAndReadOnlyItemsSetAtRunTime)
{
    start();
    ASSERT_TRUE(sim_->setItemLimits("cnf", 11, 950, 1150));
    ASSERT_TRUE(sim_->setItemLimits("vpf", 6, std::nullopt, std::nullopt, true));
    connect();
    EXPECT_EQ(ask("Edit cnf 11=1200"), "Edit cnf 11=1150\r\n" + kPrompt);
    EXPECT_EQ(client_.exchange("Edit vpf 6=1", "?\r\n", kReplyTimeoutMs), "?\r\n");
    EXPECT_EQ(sim_->item("vpf", 6), 500);
    EXPECT_EQ(sim_->item("CAL", 10), 1000);
    EXPECT_EQ(sim_->item("Calib", 10), 1000);
    EXPECT_FALSE(sim_->item("cnf", 20).has_value());
}

TEST_F(SimulatorProcess, MeteringValuesAndStatusSetAtRunTime)
{
    start();
    std::vector<qint32> pcmt(20, 7);
    pcmt[0] = 2400;
    ASSERT_TRUE(sim_->setMeteringRecord(pcmt));
    ASSERT_TRUE(sim_->setStepResponseRecord({1234, 2400, 1500, -850, 0}));
    ASSERT_TRUE(sim_->setStatus(3));
    connect();
    EXPECT_EQ(ask("STATUS"), "3\r\nSTATUS\r\n" + kPrompt);
    EXPECT_EQ(ask("PCET"), "PCET\r\n1234\r\n2400\r\n1500\r\n-850\r\n3\r\n" + kPrompt);
    const QByteArray record = ask("PCMT");
    EXPECT_TRUE(record.startsWith("2400\r\n7\r\n"));
    EXPECT_TRUE(record.endsWith("3\r\n7\r\nPCMT\r\n" + kPrompt));
}

TEST_F(SimulatorProcess, FrontPortSpeedCommandAnswersThenChangesSpeed)
{
    start();
    connect(4800);
    EXPECT_EQ(ask("S-COM0=9600"), "S-COM0=9600\r\n" + kPrompt);
    client_.write("Read cnf 11=\r");
    EXPECT_EQ(client_.readFor(kSilenceMs), "");
    ASSERT_TRUE(client_.setBaud(9600));
    EXPECT_EQ(ask("Read cnf 11="), "Read cnf 11=1200\r\n" + kPrompt);
    EXPECT_EQ(sim_->dumpState().value("baud").toInt(), 9600);
}

TEST_F(SimulatorProcess, StartsAtTheSpeedAndIdentityItIsGiven)
{
    RegSimOptions options = onPort(4);
    options.baud = 9600;
    options.model = "Tarn Q750-A";
    options.version = "3.00.01 PC.03";
    start(options);
    EXPECT_TRUE(sim_->devicePath().endsWith("/dosdevices/com4"));
    connect(9600);
    const QByteArray identity = ask("GF-VER");
    EXPECT_TRUE(identity.contains("Model: Tarn Q750-A\r\n"));
    EXPECT_TRUE(identity.contains("Firmware VER 3.00.01 PC.03\r\n"));
}

// A line that arrives in pieces (the client writes byte by byte) is one command.
TEST_F(SimulatorProcess, LineArrivingInPiecesIsOneCommand)
{
    start();
    connect();
    client_.discard();
    for (char c : QByteArray("Read sys 3=\r"))
        client_.write(QByteArray(1, c));
    EXPECT_EQ(client_.readUntil(kPrompt, kReplyTimeoutMs), "Read sys 3=1\r\n" + kPrompt);
}

TEST_F(SimulatorProcess, WireLogRecordsBothDirectionsInOrderWithTheLineSpeed)
{
    start();
    connect();
    ask("Read cnf 11=");
    ASSERT_TRUE(client_.setBaud(9600));
    client_.write("GF-VER\r");
    client_.readFor(kSilenceMs / 2);

    const QList<WireEntry> log = sim_->wireLog();
    QList<WireEntry> traffic;
    for (const WireEntry& e : log) {
        if (e.dir != "event")
            traffic.append(e);
    }
    ASSERT_EQ(traffic.size(), 3);
    EXPECT_EQ(traffic[0].dir, "rx");
    EXPECT_EQ(traffic[0].text, "Read cnf 11=\r");
    EXPECT_EQ(traffic[0].baud, 4800);
    EXPECT_FALSE(traffic[0].dropped);
    EXPECT_EQ(traffic[1].dir, "tx");
    EXPECT_EQ(traffic[1].text, "Read cnf 11=1200\r\n" + kPrompt);
    EXPECT_EQ(traffic[1].baud, 4800);
    EXPECT_EQ(traffic[2].dir, "rx");
    EXPECT_EQ(traffic[2].baud, 9600);
    EXPECT_TRUE(traffic[2].dropped);
    // The answer starts only once the command's last byte can have crossed the line.
    const double commandMs = traffic[0].text.size() * 10.0 * 1000.0 / 4800.0;
    EXPECT_GE(traffic[1].timeMs, traffic[0].timeMs + commandMs - 1.0);
    for (qsizetype i = 1; i < log.size(); ++i)
        EXPECT_GE(log[i].timeMs + 1.0, log[i - 1].timeMs);
}

TEST_F(SimulatorProcess, RemovesItsLinkAtTheEndAndRefusesATakenPort)
{
    start(onPort(2));
    const QString link = sim_->devicePath();
    {
        RegSim second(onPort(2, sim_->root()));
        EXPECT_FALSE(second.isRunning());
        EXPECT_TRUE(second.errorText().contains("already")) << second.errorText().toStdString();
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the refused simulator left the link alone";
    EXPECT_TRUE(sim_->stop()) << sim_->errorText().toStdString();
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(sim_->controlPath()));
}

// Held to the programs' rule for the machine root: one that other accounts may change is
// refused with their reason, and nothing is made in it.
TEST_F(SimulatorProcess, RefusesAMachineRootOthersMayChange)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0777), 0);
    RegSim refused(onPort(4, root.path()));
    EXPECT_FALSE(refused.isRunning());
    EXPECT_TRUE(refused.errorText().contains(QStringLiteral("the machine root %1 cannot be opened").arg(root.path()))
                && refused.errorText().contains(QStringLiteral("mode 777")))
        << refused.errorText().toStdString();
    EXPECT_TRUE(QDir(root.path()).isEmpty());
}

// A state folder that cannot be made is refused with the reason, not only its name.
TEST_F(SimulatorProcess, SaysWhyItsStateFolderCannotBeMade)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QFile blocker(root.filePath(QStringLiteral("regsim")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RegSim refused(onPort(4, root.path()));
    EXPECT_FALSE(refused.isRunning());
    EXPECT_TRUE(refused.errorText().contains(blocker.fileName()) && refused.errorText().contains(u"it is not a folder"))
        << refused.errorText().toStdString();
}

TEST_F(SimulatorProcess, LeavesAPortMappedToAnotherDeviceAlone)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir().mkpath(root.path() + "/dosdevices"));
    const QString link = root.path() + "/dosdevices/com5";
    ASSERT_TRUE(QFile::link("/dev/null", link));
    RegSim sim(onPort(5, root.path()));
    EXPECT_FALSE(sim.isRunning());
    EXPECT_TRUE(sim.errorText().contains("/dev/null")) << sim.errorText().toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), "/dev/null");
}

// Ends the simulator with the signal and waits until it is gone.
void endWith(RegSim& sim, int signalNumber)
{
    ASSERT_EQ(::kill(static_cast<pid_t>(sim.processId()), signalNumber), 0);
    sim.stop();
}

TEST_F(SimulatorProcess, ReplacesALinkLeftBehindByASimulatorThatWasKilled)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString link = root.path() + "/dosdevices/com6";
    QString killedTerminal;
    {
        RegSim killed(onPort(6, root.path()));
        ASSERT_TRUE(killed.isRunning()) << killed.errorText().toStdString();
        killedTerminal = QFileInfo(link).symLinkTarget();
        endWith(killed, SIGKILL);
    }
    ASSERT_EQ(QFileInfo(link).symLinkTarget(), killedTerminal) << "nothing can remove it at SIGKILL";
    // The kernel may hand the same number to the new simulator: what counts is that
    // the port reaches it.
    start(onPort(6, root.path()));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    connect();
    EXPECT_EQ(ask(""), kPrompt);
}

TEST_F(SimulatorProcess, RemovesItsLinkAtEveryEndItCanCatch)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString link = root.path() + "/dosdevices/com7";
    // The crash asked for below leaves no core file behind.
    const struct rlimit noCore {0, 0};
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);
    // SIGABRT stands for the crashes: the sanitizers of the test build take SIGSEGV
    // and its kin for themselves.
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGABRT}) {
        RegSim sim(onPort(7, root.path()));
        ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
        ASSERT_TRUE(QFileInfo(link).isSymLink());
        endWith(sim, signalNumber);
        EXPECT_FALSE(QFileInfo(link).isSymLink()) << "signal " << signalNumber;
    }
}

TEST_F(SimulatorProcess, NeverTakesOrRemovesAPseudoTerminalLinkAUserMade)
{
    // A serial-over-network tool's pseudo-terminal, linked as COM8 by the user: even a
    // leftover of a killed simulator replaced by such a link stays as the user made it.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const QString userTarget = QString::fromLocal8Bit(::ptsname(terminal));

    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString link = root.path() + "/dosdevices/com8";
    {
        RegSim killed(onPort(8, root.path()));
        ASSERT_TRUE(killed.isRunning()) << killed.errorText().toStdString();
        endWith(killed, SIGKILL);
    }
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(userTarget, link));

    const tarn::regsim::PortFiles files = tarn::regsim::portFilesOf(root.path(), 8);
    EXPECT_FALSE(tarn::regsim::removeLeftoverLink(files)) << "the launcher's clean-up";
    RegSim sim(onPort(8, root.path()));
    EXPECT_FALSE(sim.isRunning());
    EXPECT_TRUE(sim.errorText().contains(userTarget)) << sim.errorText().toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), userTarget);
    ::close(terminal);
}

TEST_F(SimulatorProcess, TheLaunchersCleanUpRemovesOnlyALeftoverNoSimulatorHolds)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const tarn::regsim::PortFiles files = tarn::regsim::portFilesOf(root.path(), 9);
    RegSim sim(onPort(9, root.path()));
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    EXPECT_FALSE(tarn::regsim::removeLeftoverLink(files)) << "a live simulator holds it";
    EXPECT_TRUE(QFileInfo(files.link).isSymLink());
    endWith(sim, SIGKILL);
    EXPECT_TRUE(tarn::regsim::removeLeftoverLink(files));
    EXPECT_FALSE(QFileInfo(files.link).isSymLink());
}

// The programs open COMn through the machine root's link: after a simulator was killed
// the link leads to whatever pseudo-terminal has that number now, so it is refused
// with a message, while a link the user made to a pseudo-terminal still opens.
TEST_F(SimulatorProcess, APortIsNotOpenedThroughTheLinkOfASimulatorThatEnded)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QByteArray previousRoot = qgetenv("TARN_ROOT");
    qputenv("TARN_ROOT", QFile::encodeName(root.path()));
    const tarn::regsim::PortFiles files = tarn::regsim::portFilesOf(root.path(), 11);
    tarn::serial::SerialPort port;
    port.setCommPort(11);
    {
        RegSim sim(onPort(11, root.path()));
        ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
        EXPECT_EQ(port.open(), tarn::serial::OpenResult::Ok) << port.errorText().toStdString();
        port.close();
        endWith(sim, SIGKILL);
    }
    ASSERT_TRUE(QFileInfo(files.link).isSymLink()) << "a killed simulator leaves its link";
    // Another program takes pseudo-terminals now, perhaps the very number.
    const int other = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    EXPECT_EQ(port.open(), tarn::serial::OpenResult::SimulatorEnded);
    EXPECT_TRUE(port.errorText().contains("has ended")) << port.errorText().toStdString();

    ASSERT_EQ(::grantpt(other), 0);
    ASSERT_EQ(::unlockpt(other), 0);
    // The user's link replaces the old one as "ln -sf" does: made beside it, renamed over it.
    ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(::ptsname(other)), files.link + ".user"));
    ASSERT_EQ(::rename(QFile::encodeName(files.link + ".user").constData(), QFile::encodeName(files.link).constData()), 0);
    EXPECT_EQ(port.open(), tarn::serial::OpenResult::Ok) << port.errorText().toStdString();
    port.close();
    ::close(other);
    qputenv("TARN_ROOT", previousRoot);
}

TEST(SimulatorCommandLine, BadOptionsEndWithAUsageMessage)
{
    const QStringList rows[] = {
        {"--baud", "4321"},
        {"--port", "0"},
        {"--port"},
        {"--fault", "mode=explode"},
        {"--model", "two\nlines"},
        {"--colour", "red"},
    };
    for (const QStringList& args : rows) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess p;
        p.start(tarn::test::regsimProgram(), args);
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_EQ(p.exitCode(), 2);
        EXPECT_TRUE(p.readAllStandardError().contains("usage: regsim"));
    }
}

} // namespace
