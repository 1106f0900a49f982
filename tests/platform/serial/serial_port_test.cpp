/*
 * Checks SerialPort, devicePathForPort, linkPort and PortLock against a pseudo-terminal peer that
 * stands in for the device. Each test gets its own machine root through TARN_ROOT, and the peer is
 * linked as COM3 there, so port numbers resolve to links under that root's dosdevices folder. The
 * tests cover how a port number becomes a device path, raw transfer in both directions and the
 * termios settings on the line, and changing settings while the port is open. They also cover
 * discarding input, behaviour of a closed port, and each failed open with its own result and text.
 * The remaining tests check the busy lock between objects, links and processes, losing the device
 * while open, reopening, and a second account's own root.
 */
#include "platform/serial/device_path.h"
#include "platform/serial/port_lock.h"
#include "platform/serial/serial_port.h"
#include "tests/platform/serial/pty_peer.h"

#include "platform/paths/paths.h"
#include "platform/ui/wait.h"
#include "tests/support/local_user.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace tarn::serial;
using tarn::ui::WaitEnd;
using tarn::ui::WaitUntil;

namespace {

// Generous: only a broken port waits this long.
constexpr int kPatienceMs = 10000;

// Maps an OpenResult to its name for failure messages by indexing with the enum's numeric value,
// so the names must stay in the same order as OpenResult's declaration.
const char* resultName(OpenResult r)
{
    const char* names[] = {"Ok", "NoSuchPort", "Busy", "BadSettings", "IoError"};
    return names[static_cast<int>(r)];
}

// A fresh machine root per test, with the test's pseudo-terminal linked as COM3.
class SerialPortTest : public ::testing::Test {
protected:
    // TARN_ROOT is pointed at the fresh root before linkAs(3), so the COM3 link lands in this
    // test's root, where the first test expects it as dosdevices/com3.
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        // Kept so TearDown can put the environment back for later tests in the same process.
        savedRoot_ = qgetenv("TARN_ROOT");
        qputenv("TARN_ROOT", root_.path().toLocal8Bit());
        ASSERT_TRUE(peer_.isValid());
        ASSERT_TRUE(peer_.linkAs(3));
    }

    void TearDown() override
    {
        // A null value means TARN_ROOT was unset before the test, so it is removed rather than
        // left set to an empty string.
        if (savedRoot_.isNull())
            qunsetenv("TARN_ROOT");
        else
            qputenv("TARN_ROOT", savedRoot_);
    }

    // Settings strings read baud,parity,data bits,stop bits; the default 4800,N,8,1 is one a
    // pseudo-terminal accepts. Any failure message carries the port's own errorText.
    void openCom3(SerialPort& port, const QString& settings = "4800,N,8,1")
    {
        port.setCommPort(3);
        ASSERT_TRUE(port.setSettings(settings)) << port.errorText().toStdString();
        const OpenResult r = port.open();
        ASSERT_EQ(r, OpenResult::Ok) << resultName(r) << ": " << port.errorText().toStdString();
    }

    // Waits up to kPatienceMs for at least count bytes, then returns everything the peer has
    // received so far. If fewer bytes arrived, the caller's comparison fails and shows what did
    // come.
    QByteArray receiveAtPeer(int count)
    {
        WaitUntil([&] { return peer_.received().size() >= count; }, kPatienceMs);
        return peer_.received();
    }

    // Removed with the fixture, taking the dosdevices links and any lock files made in it.
    QTemporaryDir root_;
    QByteArray savedRoot_;
    PtyPeer peer_;
};

} // namespace

// A link in the root wins over the default device, even when its target does not exist. Without a
// link, COM n falls back to /dev/ttyS(n-1): COM4 gives /dev/ttyS3 and COM255 gives /dev/ttyS254.
// Numbers outside 1..255, such as 0, 256 and -3, give an empty path.
TEST_F(SerialPortTest, DevicePathPrefersTheLinkAndKeepsALinkThatPointsNowhere)
{
    const QString dosdevices = root_.path() + "/dosdevices";
    EXPECT_EQ(devicePathForPort(3), dosdevices + "/com3");
    EXPECT_EQ(devicePathForPort(4), "/dev/ttyS3");
    // The target is never created, yet the next lookup still returns the link rather than falling
    // back to /dev/ttyS3.
    ASSERT_TRUE(linkPort(4, root_.path() + "/unplugged-adapter"));
    EXPECT_EQ(devicePathForPort(4), dosdevices + "/com4");
    EXPECT_EQ(devicePathForPort(255), "/dev/ttyS254");
    EXPECT_EQ(devicePathForPort(0), "");
    EXPECT_EQ(devicePathForPort(256), "");
    EXPECT_EQ(devicePathForPort(-3), "");
}

TEST_F(SerialPortTest, BytesTravelBothWaysWithTheSettingsOnTheLine)
{
    SerialPort port;
    openCom3(port, "9600,N,8,2");
    EXPECT_TRUE(port.isOpen());
    // devicePath reports the canonical device behind the link, not the dosdevices link itself.
    EXPECT_EQ(port.devicePath(), QFileInfo(peer_.slavePath()).canonicalFilePath());

    unsigned cflag = 0, speed = 0;
    // Reads the termios state from the peer's side, so it checks what actually reached the line,
    // not what SerialPort remembers.
    ASSERT_TRUE(peer_.lineSettings(&cflag, &speed));
    EXPECT_EQ(speed, unsigned(B9600));
    // CSIZE masks the data-bit field. The test expects CS8, PARENB clear for N and CSTOPB set for
    // 2 stop bits.
    EXPECT_EQ(cflag & CSIZE, unsigned(CS8));
    EXPECT_FALSE(cflag & PARENB);
    EXPECT_TRUE(cflag & CSTOPB);

    // output returns the number of bytes written: 13 for the 12 visible characters plus the CR.
    EXPECT_EQ(port.output("Read cnf 11=\r"), 13);
    EXPECT_EQ(receiveAtPeer(13), "Read cnf 11=\r");
    // Only a non-negative count is required here, since the bytes may or may not have drained yet.
    EXPECT_GE(port.outBufferCount(), 0);

    // Every byte value passes untouched: the line is raw, no CR/LF translation.
    QByteArray reply = "Read cnf 11=1200\r\n> \n\r";
    // Adds every byte value 0..255 after the text, so CR, LF, NUL and high bytes all have to
    // arrive unchanged.
    for (int b = 0; b < 256; ++b)
        reply.append(char(b));
    QSignalSpy arrived(&port, &SerialPort::dataArrived);
    peer_.write(reply);
    QByteArray got;
    // input() hands over what is buffered and empties the buffer, so the pieces are added up
    // across wakeups until the whole reply is in.
    WaitUntil(
        [&] {
            got += port.input();
            return got.size() >= reply.size();
        },
        kPatienceMs);
    EXPECT_EQ(got, reply);
    EXPECT_GE(arrived.count(), 1);
    // Once everything has been read, nothing is left waiting in the port's buffer.
    EXPECT_EQ(port.inBufferCount(), 0);
}

TEST_F(SerialPortTest, SettingsChangeOnAnOpenPortAndABadChangeKeepsTheOldOnes)
{
    // Baud detection switches an open port from 4800 to 9600.
    SerialPort port;
    openCom3(port);
    unsigned cflag = 0, speed = 0;
    ASSERT_TRUE(peer_.lineSettings(&cflag, &speed));
    EXPECT_EQ(speed, unsigned(B4800));

    // On an open port, a successful setSettings reaches the line at once: the peer sees 9600 baud
    // and two stop bits.
    EXPECT_TRUE(port.setSettings("9600,N,8,2"));
    ASSERT_TRUE(peer_.lineSettings(&cflag, &speed));
    EXPECT_EQ(speed, unsigned(B9600));
    EXPECT_TRUE(cflag & CSTOPB);

    // A pseudo-terminal carries 8 data bits without parity only.
    for (const char* refused : {"9600,N,8,1.5", "9600,N,4,1", "9600;N;8;1", "4800,E,8,1", "4800,N,7,1", "4800,N,5,1"}) {
        // Each string is either malformed or unsupported by a pseudo-terminal. Every one must
        // fail, leave an error text, and keep both the stored settings string and the line at
        // 9600,N,8,2 with the port still open.
        EXPECT_FALSE(port.setSettings(refused)) << refused;
        EXPECT_FALSE(port.errorText().isEmpty()) << refused;
        EXPECT_EQ(port.settings(), "9600,N,8,2") << refused;
        ASSERT_TRUE(peer_.lineSettings(&cflag, &speed));
        EXPECT_EQ(speed, unsigned(B9600)) << refused;
        EXPECT_EQ(cflag & CSIZE, unsigned(CS8)) << refused;
        EXPECT_TRUE(port.isOpen());
    }
}

TEST_F(SerialPortTest, DiscardInputDropsWhatIsWaiting)
{
    SerialPort port;
    openCom3(port);
    peer_.write("stale reply\r\n");
    // "stale reply\r\n" is 13 bytes: 11 characters plus CR and LF.
    WaitUntil([&] { return port.inBufferCount() >= 13; }, kPatienceMs);
    EXPECT_EQ(port.inBufferCount(), 13);
    // Afterwards the buffer is empty and input() returns nothing, yet data written later still
    // arrives.
    port.discardInput();
    EXPECT_EQ(port.inBufferCount(), 0);
    EXPECT_EQ(port.input(), "");

    peer_.write("fresh");
    WaitUntil([&] { return port.inBufferCount() >= 5; }, kPatienceMs);
    EXPECT_EQ(port.input(), "fresh");
}

TEST_F(SerialPortTest, ClosedPortSendsAndReceivesNothing)
{
    SerialPort port;
    EXPECT_FALSE(port.isOpen());
    // A never-opened port reports -1 from output and empty, zero values everywhere else.
    // discardInput and close on it have no effect and do not fail.
    EXPECT_EQ(port.output("x\r"), -1);
    EXPECT_EQ(port.input(), "");
    EXPECT_EQ(port.inBufferCount(), 0);
    EXPECT_EQ(port.outBufferCount(), 0);
    port.discardInput();
    port.close();

    // The same object also refuses output after it has been opened and closed again.
    openCom3(port);
    port.close();
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.output("x\r"), -1);
}

// One failed-open case: the port number, the settings, how the port is linked, the expected
// result, and a substring the error text must contain.
struct OpenErrorCase {
    const char* what;
    int port;
    const char* settings;
    const char* linkTarget; // nullptr: leave the port unlinked; "" : link to a plain file
    OpenResult expected;
    const char* errorMentions;
};

// Combines the fixture with the parameters, so every case gets its own root and a peer linked as
// COM3.
class SerialPortOpenError : public SerialPortTest, public ::testing::WithParamInterface<OpenErrorCase> {};

TEST_P(SerialPortOpenError, GivesItsOwnResultAndAClearText)
{
    const OpenErrorCase& c = GetParam();
    if (c.linkTarget != nullptr) {
        QString target = QString::fromUtf8(c.linkTarget);
        if (target.isEmpty()) {
            target = root_.path() + "/plain-file";
            // Opening the file for writing creates it empty; it is closed when f goes out of
            // scope, before the link is made.
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(linkPort(c.port, target));
    }
    SerialPort port;
    port.setCommPort(c.port);
    // On a closed port setSettings accepts even settings that open later refuses, such as 1.5 stop
    // bits. The rejection then shows up as BadSettings from open.
    ASSERT_TRUE(port.setSettings(c.settings));
    const OpenResult r = port.open();
    EXPECT_EQ(r, c.expected) << c.what << ": " << resultName(r) << " " << port.errorText().toStdString();
    EXPECT_FALSE(port.isOpen()) << c.what;
    EXPECT_TRUE(port.errorText().contains(QString::fromUtf8(c.errorMentions))) << c.what << ": "
                                                                                 << port.errorText().toStdString();
}

// An unlinked COM200 and COM0 are named in their error texts. A dangling link and a link to a
// plain file both give NoSuchPort. For parity and 7 data bits the text quotes the whole settings
// string, while the 5-data-bit case expects the words "5 data bits".
INSTANTIATE_TEST_SUITE_P(
    Cases, SerialPortOpenError,
    ::testing::Values(
        OpenErrorCase{"link to an unplugged adapter", 5, "4800,N,8,1", "/dev/ttyUSB-unplugged", OpenResult::NoSuchPort,
                      "/dev/ttyUSB-unplugged"},
        OpenErrorCase{"no link and no such device", 200, "4800,N,8,1", nullptr, OpenResult::NoSuchPort, "COM200"},
        OpenErrorCase{"number outside the ports", 0, "4800,N,8,1", nullptr, OpenResult::NoSuchPort, "COM0"},
        OpenErrorCase{"link to a plain file", 6, "4800,N,8,1", "", OpenResult::NoSuchPort, "not a serial device"},
        OpenErrorCase{"one and a half stop bits", 3, "4800,N,8,1.5", nullptr, OpenResult::BadSettings, "1.5 stop bits"},
        OpenErrorCase{"four data bits", 3, "4800,N,4,1", nullptr, OpenResult::BadSettings, "4 data bits"},
        // What the device itself refuses: a pseudo-terminal has no parity and always 8 bits.
        OpenErrorCase{"parity on a pseudo-terminal", 3, "4800,E,8,1", nullptr, OpenResult::BadSettings, "4800,E,8,1"},
        OpenErrorCase{"seven data bits on a pseudo-terminal", 3, "4800,N,7,1", nullptr, OpenResult::BadSettings, "4800,N,7,1"},
        OpenErrorCase{"five data bits on a pseudo-terminal", 3, "4800,N,5,1", nullptr, OpenResult::BadSettings, "5 data bits"}));

TEST_F(SerialPortTest, SecondPortObjectOnTheSameDeviceIsBusyEvenThroughAnotherLink)
{
    // COM3 and COM4 now both lead to the same pseudo-terminal, so the lock has to follow the
    // device and not the link name.
    ASSERT_TRUE(peer_.linkAs(4));
    SerialPort first;
    openCom3(first);

    for (int n : {3, 4}) {
        SerialPort second;
        second.setCommPort(n);
        EXPECT_EQ(second.open(), OpenResult::Busy) << "COM" << n;
        EXPECT_TRUE(second.errorText().contains("in use")) << second.errorText().toStdString();
        EXPECT_FALSE(second.isOpen());
    }
    // The refused opener did not disturb the holder.
    EXPECT_TRUE(first.isOpen());
    // The holder can still send through the device after both refused opens.
    first.output("still mine\r");
    EXPECT_EQ(receiveAtPeer(11), "still mine\r");

    // Closing releases the lock, so a new object can open the same device through the other link.
    first.close();
    SerialPort third;
    third.setCommPort(4);
    EXPECT_EQ(third.open(), OpenResult::Ok) << third.errorText().toStdString();
}

TEST_F(SerialPortTest, AnotherProgramHoldingThePortMakesItBusyAndTheOtherWayRound)
{
    QProcess other;
    // SERIAL_PROBE_PATH comes from the build. The probe opens the port, prints its OpenResult
    // name, and keeps the port while its standard input stays open.
    other.setProgram(QStringLiteral(SERIAL_PROBE_PATH));
    other.setArguments({"3"});
    other.start();
    ASSERT_TRUE(other.waitForStarted());
    // Waits for the probe's first line, so the port is known to be held before this process tries
    // to open it.
    ASSERT_TRUE(other.waitForReadyRead(kPatienceMs));
    ASSERT_EQ(other.readLine().trimmed(), "Ok");

    SerialPort port;
    port.setCommPort(3);
    // Busy here shows the lock works between processes, not only between objects in one process.
    EXPECT_EQ(port.open(), OpenResult::Busy) << port.errorText().toStdString();

    other.closeWriteChannel(); // the other program lets go and ends
    ASSERT_TRUE(other.waitForFinished(kPatienceMs));
    // The same object that got Busy can open the port once the other process has exited.
    EXPECT_EQ(port.open(), OpenResult::Ok) << port.errorText().toStdString();

    QProcess refused;
    // Now this process holds the port. The probe gets Busy, prints it and exits at once, because
    // it waits on its input only after Ok.
    refused.start(QStringLiteral(SERIAL_PROBE_PATH), {"3"});
    ASSERT_TRUE(refused.waitForFinished(kPatienceMs));
    EXPECT_EQ(refused.readAllStandardOutput().trimmed(), "Busy");
}

TEST_F(SerialPortTest, DeviceGoingAwayClosesThePortAndSaysSo)
{
    SerialPort port;
    openCom3(port);
    QSignalSpy gone(&port, &SerialPort::closedUnexpectedly);
    // Closing the master side makes the device vanish under the open port.
    peer_.closeMaster();
    // WaitEnd::Condition means the signal came before the deadline. Exactly one emission is then
    // expected.
    EXPECT_EQ(WaitUntil([&] { return gone.count() > 0; }, kPatienceMs), WaitEnd::Condition);
    EXPECT_EQ(gone.count(), 1);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.output("x\r"), -1);
    EXPECT_FALSE(port.errorText().isEmpty());

    // The lock went with it: another object may open the device (now failing only
    // because the device is gone, not as busy).
    SerialPort other;
    other.setCommPort(3);
    // Any result except Busy shows that the lost port gave up its lock; a failure for the missing
    // device is fine here.
    EXPECT_NE(other.open(), OpenResult::Busy) << other.errorText().toStdString();
}

TEST_F(SerialPortTest, ReopeningTheSameObjectClosesFirstAndKeepsWorking)
{
    SerialPort port;
    openCom3(port);
    // Opening an already open object returns Ok instead of Busy against its own lock, and output
    // still reaches the peer afterwards.
    EXPECT_EQ(port.open(), OpenResult::Ok) << port.errorText().toStdString();
    peer_.listen();
    port.output("again\r");
    EXPECT_EQ(receiveAtPeer(6), "again\r");
}

// An account that may not change the machine root (another account's installation for
// all users) maps its own ports in its own root, which comes first, still reaches the
// machine's, and locks a port it opens in its own root.
TEST_F(SerialPortTest, AnotherAccountMapsAndLocksPortsInItsOwnRoot)
{
    // Making the root belong to root and acting as a second account both need an effective uid of
    // 0, so other runs skip.
    if (::geteuid() != 0)
        GTEST_SKIP() << "a machine root of root's and a second account need root";
    const tarn::testing::LocalUser user(QStringLiteral("p"));
    if (!user.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    // Mode 0755 lets the second account enter both folders.
    for (const QString& folder : {root_.path(), data.path()})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(::chown(QFile::encodeName(data.path()).constData(), user.uid(), user.gid()), 0);
    // The account may use the device, as the dialout group lets it use a serial port.
    const QString device = QFileInfo(peer_.slavePath()).canonicalFilePath();
    // Handing the device to the account lets it open the port, since the test account has no group
    // access to it.
    ASSERT_EQ(::chown(QFile::encodeName(device).constData(), user.uid(), user.gid()), 0);
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    // With XDG_DATA_HOME pointing at the data folder, the account's own root becomes
    // data/tarnq750-suite.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    {
        // The calls inside this block run as the test account.
        const tarn::testing::ActingAs other(user);
        ASSERT_TRUE(other.ok());
        const QString own = data.path() + QStringLiteral("/tarnq750-suite");
        // The account's own root comes first and the machine root second, and lookups follow that
        // order.
        EXPECT_EQ(PortLinkRoots(), (QStringList{own, root_.path()}));
        ASSERT_TRUE(QDir().mkpath(own + QStringLiteral("/dosdevices")));
        // A dangling link in the own root still shadows the machine root's COM3, matching the
        // dangling-link rule in the first test.
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/ttyUSB-of-the-account"), own + QStringLiteral("/dosdevices/com3")));
        ASSERT_TRUE(QFile::link(device, own + QStringLiteral("/dosdevices/com5")));
        EXPECT_EQ(devicePathForPort(3), own + QStringLiteral("/dosdevices/com3"));
        EXPECT_EQ(devicePathForPort(5), own + QStringLiteral("/dosdevices/com5"));
        // After the own link is removed, COM3 resolves through the machine root again, to the
        // peer's link.
        QFile::remove(own + QStringLiteral("/dosdevices/com3"));
        EXPECT_EQ(devicePathForPort(3), root_.path() + QStringLiteral("/dosdevices/com3"));

        SerialPort port;
        openCom3(port);
        // The lock lands under the own root: the extra 6 is the length of "/lock/".
        EXPECT_EQ(PortLock::lockFilePath(device).left(own.size() + 6), own + QStringLiteral("/lock/"));
        EXPECT_TRUE(QFileInfo::exists(PortLock::lockFilePath(device)));
        port.close();
    }
    // Restores XDG_DATA_HOME for the tests that run after this one.
    qputenv("XDG_DATA_HOME", savedData);
}
