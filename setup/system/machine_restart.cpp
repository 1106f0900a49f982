// The machine's restart, asked of the login manager over the system bus. The request is
// not interactive: where policy wants a password, the login manager refuses, and the
// refusal is the caller's to report.
#include "setup/system/process_helpers.h"

#include "platform/ui/time_scale.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

namespace tarn::setup {

namespace {

const QString kDefaultSystemBus = QStringLiteral("unix:path=/run/dbus/system_bus_socket");

// The system bus as every D-Bus client finds it: the environment's address, else the
// system socket. Read anew on each call, so a test that points it at its own bus is
// obeyed even after an earlier connection.
QString systemBusAddress()
{
    const QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    return address.isEmpty() ? kDefaultSystemBus : address;
}

// The bus's own answers when nobody holds the login manager's name or it never replies:
// nothing refused the restart, it was never asked.
bool loginManagerAbsent(const QString& errorName)
{
    for (const char* name : {"org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
                             "org.freedesktop.DBus.Error.NoReply", "org.freedesktop.DBus.Error.Timeout",
                             "org.freedesktop.DBus.Error.TimedOut", "org.freedesktop.DBus.Error.Disconnected",
                             "org.freedesktop.DBus.Error.NoServer", "org.freedesktop.DBus.Error.Spawn.ServiceNotFound"}) {
        if (errorName == QLatin1String(name))
            return true;
    }
    return false;
}

} // namespace

bool RebootWindows(QString* error)
{
    const QString name = QStringLiteral("tarn-setup-restart");
    bool done = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(systemBusAddress(), name);
        if (!bus.isConnected()) {
            *error = QStringLiteral("the system bus cannot be reached (") + bus.lastError().message() + u')';
        } else {
            QDBusMessage request = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Reboot"));
            request << false; // not interactive: never ask the user for a password
            const QDBusMessage reply = bus.call(request, QDBus::BlockWithGui, tarn::scaledMs(25000));
            done = reply.type() == QDBusMessage::ReplyMessage;
            if (!done)
                *error = (loginManagerAbsent(reply.errorName()) ? QStringLiteral("the login manager cannot be reached: ")
                                                                : QStringLiteral("the login manager refused the restart: "))
                    + reply.errorMessage() + QStringLiteral(" (") + reply.errorName() + u')';
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return done;
}

} // namespace tarn::setup
