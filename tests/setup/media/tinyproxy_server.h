// A real tinyproxy for download tests, on 127.0.0.1 at a free port, asking for basic
// authentication with the user and password given. `running()` is false, with
// `skipReason()`, when tinyproxy is missing or will not start.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class TinyproxyServer {
public:
    TinyproxyServer(const QString& user, const QString& password);
    ~TinyproxyServer();
    TinyproxyServer(const TinyproxyServer&) = delete;
    TinyproxyServer& operator=(const TinyproxyServer&) = delete;

    bool running() const { return m_running; }
    QString skipReason() const { return m_skipReason; }
    int port() const { return m_port; }
    // What tinyproxy wrote so far: its start-up output and its log.
    QString output();

private:
    bool start(const QString& program, const QString& user, const QString& password);

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    bool m_running = false;
    QString m_skipReason;
    QString m_output;
};
