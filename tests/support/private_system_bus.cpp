#include "tests/support/private_system_bus.h"

#include "platform/ui/wait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>

namespace tarn::testing {

namespace {

// A bus that lets its few clients own and call anything, listening only on a socket in
// the test's own folder.
QByteArray busConfiguration(const QString& socket)
{
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <listen>unix:path="
        + QFile::encodeName(socket)
        + "</listen>\n"
          "  <auth>EXTERNAL</auth>\n"
          "  <policy context=\"default\">\n"
          "    <allow user=\"*\"/>\n"
          "    <allow own=\"*\"/>\n"
          "    <allow send_destination=\"*\"/>\n"
          "    <allow receive_sender=\"*\"/>\n"
          "  </policy>\n"
          "</busconfig>\n";
}

} // namespace

PrivateSystemBus::PrivateSystemBus(bool refuse)
    : PrivateSystemBus(refuse ? LoginManager::Refuses : LoginManager::Accepts)
{
}

// Whether the variable was set is kept apart from its value, so a set but empty value is restored
// as set.
PrivateSystemBus::PrivateSystemBus(LoginManager manager)
    : m_previousAddress(qgetenv("DBUS_SYSTEM_BUS_ADDRESS"))
    , m_hadAddress(qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS"))
{
    // Whatever happens below, the machine's system bus is out of reach from here on.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + QFile::encodeName(m_dir.path()) + "/bus");
    m_answers = start(manager);
}

PrivateSystemBus::~PrivateSystemBus()
{
    for (QProcess* process : {&m_logind, &m_daemon}) {
        process->kill();
        process->waitForFinished();
    }
    if (m_hadAddress)
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_previousAddress);
    else
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

bool PrivateSystemBus::start(LoginManager manager)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString socket = m_dir.path() + QStringLiteral("/bus");
    const QString config = m_dir.path() + QStringLiteral("/bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(busConfiguration(socket)) < 0 || !file.flush()) {
        m_error = QStringLiteral("cannot write the bus configuration");
        return false;
    }
    file.close();

    // --nofork keeps the daemon as this child process; --print-address=1 writes its address on
    // standard output, which the next lines wait for.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    tarn::ui::WaitUntil([this] { return m_daemon.canReadLine() || m_daemon.state() == QProcess::NotRunning; }, 20000);
    const QByteArray address = m_daemon.readLine().trimmed();
    // A daemon that ended before printing leaves an empty line here, and its standard error
    // becomes the reason.
    if (address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + QString::fromLocal8Bit(m_daemon.readAllStandardError());
        return false;
    }
    // The exact address the daemon printed replaces the socket path set in the constructor.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
    if (manager == LoginManager::Absent)
        return true;

    // Lines arrive through the readyRead signal, so only while events are processed.
    QObject::connect(&m_logind, &QProcess::readyReadStandardOutput, [this] {
        while (m_logind.canReadLine())
            m_logindLines << QString::fromUtf8(m_logind.readLine()).trimmed();
    });
    m_logind.start(QStringLiteral(LOGIND_STANDIN_FILE), manager == LoginManager::Refuses ? QStringList{QStringLiteral("--refuse")} : QStringList{});
    tarn::ui::WaitUntil([this] { return m_logindLines.contains(QStringLiteral("ready")) || m_logind.state() == QProcess::NotRunning; },
                        20000);
    if (!m_logindLines.contains(QStringLiteral("ready"))) {
        m_error = QStringLiteral("the stand-in login manager did not start: ") + QString::fromLocal8Bit(m_logind.readAllStandardError());
        return false;
    }

    // The login manager on this bus must answer before any test asks it for a restart.
    const QString name = QStringLiteral("private-bus-probe");
    bool answered = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(address), name);
        const QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                                                 QStringLiteral("/org/freedesktop/login1"),
                                                                 QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
        const QDBusMessage reply = bus.call(ping, QDBus::BlockWithGui, 20000);
        answered = reply.type() == QDBusMessage::ReplyMessage;
        if (!answered)
            m_error = QStringLiteral("the stand-in login manager does not answer: ") + reply.errorMessage();
    }
    // The connection object left scope above, so the named connection can be dropped here.
    QDBusConnection::disconnectFromBus(name);
    return answered;
}

QStringList PrivateSystemBus::requests(int expected)
{
    const auto received = [this] {
        QStringList requests = m_logindLines;
        requests.removeAll(QStringLiteral("ready"));
        return requests;
    };
    // Lines still in the pipe arrive with the next events.
    tarn::ui::WaitUntil([&] { return received().size() >= expected; }, expected == 0 ? 200 : 5000);
    return received();
}

} // namespace tarn::testing
