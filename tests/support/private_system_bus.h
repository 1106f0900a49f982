// A private message bus with a stand-in login manager, put in place of the system bus
// for the test and the programs it starts (DBUS_SYSTEM_BUS_ADDRESS). Nothing a test does
// with it can reach the machine's own system bus.
#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace tarn::testing {

class PrivateSystemBus {
public:
    enum class LoginManager {
        Accepts,
        Refuses, // every restart
        Absent,  // nobody holds its name on the bus
    };
    explicit PrivateSystemBus(LoginManager manager);
    // With refuse, the login manager refuses every restart.
    explicit PrivateSystemBus(bool refuse = false);
    ~PrivateSystemBus();
    PrivateSystemBus(const PrivateSystemBus&) = delete;
    PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

    // True when the bus runs and the login manager on it (unless absent) answered a
    // ping; else why not in error().
    bool answers() const { return m_answers; }
    QString error() const { return m_error; }
    // The restart requests the login manager got ("Reboot interactive=false"), once
    // `expected` arrived or a few seconds passed.
    QStringList requests(int expected);

private:
    bool start(LoginManager manager);

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QProcess m_logind;
    QStringList m_logindLines;
    QByteArray m_previousAddress;
    bool m_hadAddress = false;
    bool m_answers = false;
    QString m_error;
};

} // namespace tarn::testing
