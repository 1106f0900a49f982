#include "tests/setup/media/nginx_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

const QStringList kLocations = {"files", "missing", "nohead", "noranges", "slow", "novalidator"};

quint16 FreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

} // namespace

NginxServer::NginxServer()
{
    const QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"), {"/usr/sbin", "/usr/local/sbin", "/sbin"});
    if (nginx.isEmpty()) {
        m_skipReason = QStringLiteral("nginx is not installed (apt-get install nginx-light)");
        return;
    }
    m_process.setProgram(nginx);
    for (const QString& location : kLocations)
        QDir(m_dir.path()).mkpath(QStringLiteral("www/") + location);
    QDir(m_dir.path()).mkpath(QStringLiteral("temp"));
    m_tls = makeCertificate();
    for (int attempt = 0; attempt < 3 && !m_running; ++attempt)
        m_running = start();
}

NginxServer::~NginxServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

bool NginxServer::makeCertificate()
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
            "-keyout", m_dir.filePath("key.pem"), "-out", m_dir.filePath("cert.pem")});
    return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

bool NginxServer::start()
{
    m_port = FreePort();
    m_tlsPort = m_tls ? FreePort() : 0;
    const QString root = m_dir.path();
    QString temp;
    for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
        temp += QStringLiteral("  %1_temp_path %2/temp/%1;\n").arg(QLatin1String(kind), root);
    QString tlsListen;
    if (m_tls)
        tlsListen = QStringLiteral("    listen 127.0.0.1:%1 ssl;\n    ssl_certificate %2/cert.pem;\n"
                                   "    ssl_certificate_key %2/key.pem;\n")
                        .arg(m_tlsPort)
                        .arg(root);
    const QString config = QStringLiteral(
        "daemon off;\nmaster_process off;\nworker_processes 1;\npid %1/nginx.pid;\nerror_log %1/error.log;\n"
        "events { worker_connections 64; }\n"
        "http {\n"
        "  log_format ranges '$request_method $uri $status \"$http_range\"';\n"
        "  access_log %1/access.log ranges;\n"
        "%2"
        "  server {\n"
        "    listen 127.0.0.1:%3;\n"
        "%4"
        "    root %1/www;\n"
        "    location /missing/ { return 404; }\n"
        "    location /broken/ { return 500; }\n"
        "    location /nohead/ { if ($request_method = HEAD) { return 405; } }\n"
        "    location /noranges/ { max_ranges 0; }\n"
        "    location /slow/ { limit_rate 32k; }\n"
        "    location /novalidator/ { etag off; add_header Last-Modified \"\"; }\n"
        "  }\n"
        "}\n")
                               .arg(root, temp)
                               .arg(m_port)
                               .arg(tlsListen);
    WriteFile(m_dir.filePath("nginx.conf"), config.toUtf8());
    m_process.setArguments({"-p", root, "-c", m_dir.filePath("nginx.conf"), "-e", m_dir.filePath("error.log")});
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        m_skipReason = QStringLiteral("nginx did not start: ") + m_process.errorString();
        return false;
    }
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (m_process.state() == QProcess::NotRunning) {
            QFile log(m_dir.filePath("error.log"));
            log.open(QIODevice::ReadOnly);
            m_skipReason = QStringLiteral("nginx stopped at start: ") + QString::fromUtf8(m_process.readAll() + log.readAll());
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    m_skipReason = QStringLiteral("nginx did not answer on its port");
    m_process.kill();
    m_process.waitForFinished(5000);
    return false;
}

QString NginxServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

QString NginxServer::tlsUrl(const QString& path) const
{
    return m_tls ? QStringLiteral("https://127.0.0.1:%1%2").arg(m_tlsPort).arg(path) : QString();
}

void NginxServer::serve(const QString& name, const QByteArray& content)
{
    for (const QString& location : kLocations)
        WriteFile(m_dir.filePath(QStringLiteral("www/%1/%2").arg(location, name)), content);
}

void NginxServer::serveIn(const QString& location, const QString& name, const QByteArray& content)
{
    WriteFile(m_dir.filePath(QStringLiteral("www/%1/%2").arg(location, name)), content);
}

QStringList NginxServer::requests() const
{
    QFile log(m_dir.filePath("access.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QByteArray NginxServer::etag(const QString& location, const QString& name) const
{
    // nginx's own rule: the modification time and the size, in hexadecimal.
    const QFileInfo file(m_dir.filePath(QStringLiteral("www/%1/%2").arg(location, name)));
    return QStringLiteral("\"%1-%2\"")
        .arg(file.lastModified().toSecsSinceEpoch(), 0, 16)
        .arg(file.size(), 0, 16)
        .toLatin1();
}
