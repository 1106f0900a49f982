// Test peer: the login manager's restart request on a private bus. It claims
// org.freedesktop.login1 on the bus named by DBUS_SYSTEM_BUS_ADDRESS (never on any other),
// prints "ready", then prints one line per Reboot call ("Reboot interactive=false") and
// answers it; with --refuse it answers with the refusal a user without the right gets.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QObject>

#include <cstdio>

namespace {

class Manager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    explicit Manager(bool refuse) : m_refuse(refuse) {}

public slots:
    void Reboot(bool interactive)
    {
        std::printf("Reboot interactive=%s\n", interactive ? "true" : "false");
        std::fflush(stdout);
        if (m_refuse)
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Interactive authentication required."));
    }

private:
    bool m_refuse;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    if (address.isEmpty()) {
        std::fprintf(stderr, "logind_standin: DBUS_SYSTEM_BUS_ADDRESS is not set\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("private"));
    Manager manager(app.arguments().contains(QStringLiteral("--refuse")));
    if (!bus.isConnected() || !bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
        std::fprintf(stderr, "logind_standin: cannot serve on %s: %s\n", qPrintable(address), qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "logind_standin.moc"
