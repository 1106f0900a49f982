#include "tests/setup/media/tinyproxy_server.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

TinyproxyServer::TinyproxyServer(const QString& user, const QString& password)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("tinyproxy"), {"/usr/bin", "/usr/sbin", "/usr/local/bin"});
    if (program.isEmpty()) {
        m_skipReason = QStringLiteral("tinyproxy is not installed (apt-get install tinyproxy)");
        return;
    }
    for (int attempt = 0; attempt < 3 && !m_running; ++attempt)
        m_running = start(program, user, password);
}

TinyproxyServer::~TinyproxyServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

bool TinyproxyServer::start(const QString& program, const QString& user, const QString& password)
{
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) {
            m_skipReason = QStringLiteral("no free port for tinyproxy");
            return false;
        }
        m_port = probe.serverPort();
    }
    QFile config(m_dir.filePath("tinyproxy.conf"));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write(QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 30\nMaxClients 10\nAllow 127.0.0.1\nBasicAuth %2 %3\n"
                                "LogLevel Info\nLogFile \"%4\"\n")
                     .arg(m_port)
                     .arg(user, password, m_dir.filePath("tinyproxy.log"))
                     .toUtf8());
    config.close();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(program, {"-d", "-c", config.fileName()});
    if (!m_process.waitForStarted(5000)) {
        m_skipReason = QStringLiteral("tinyproxy did not start: ") + m_process.errorString();
        return false;
    }
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (m_process.state() == QProcess::NotRunning) {
            m_skipReason = QStringLiteral("tinyproxy stopped at start: ") + output();
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    m_skipReason = QStringLiteral("tinyproxy did not answer on its port");
    m_process.kill();
    m_process.waitForFinished(5000);
    return false;
}

QString TinyproxyServer::output()
{
    m_output += QString::fromUtf8(m_process.readAll());
    QFile log(m_dir.filePath("tinyproxy.log"));
    log.open(QIODevice::ReadOnly);
    return m_output + QString::fromUtf8(log.readAll());
}
