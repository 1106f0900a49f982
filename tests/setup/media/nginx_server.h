// A real nginx for download tests, on 127.0.0.1 at a free port, with its configuration,
// files and logs in a temporary folder. Locations under the served root:
//   /files/     plain files, ranges served
//   /missing/   always 404
//   /broken/    always 500
//   /nohead/    refuses HEAD with 405, serves GET
//   /noranges/  ignores Range and always answers 200 with the whole file
//   /slow/      sends 32 KB a second
//   /novalidator/ serves ranges but names no version (no ETag, no Last-Modified)
// The same server listens for HTTPS on a second port with a self-signed certificate.
// When nginx is missing or will not start, `running()` is false and `skipReason()`
// says why.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class NginxServer {
public:
    NginxServer();
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    bool running() const { return m_running; }
    QString skipReason() const { return m_skipReason; }

    // "http://127.0.0.1:<port>" + path
    QString url(const QString& path) const;
    // "https://127.0.0.1:<port>" + path; empty when no certificate could be made.
    QString tlsUrl(const QString& path) const;
    // Puts a file into every location's folder under the name given.
    void serve(const QString& name, const QByteArray& content);
    // Puts a file into one location's folder only ("files", "slow", ...); for big files.
    void serveIn(const QString& location, const QString& name, const QByteArray& content);
    // One line per request: method, path, status and the Range header asked for.
    QStringList requests() const;
    // The ETag nginx sends for a file it serves from a location's folder.
    QByteArray etag(const QString& location, const QString& name) const;

private:
    bool start();
    bool makeCertificate();

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    quint16 m_tlsPort = 0;
    bool m_tls = false;
    bool m_running = false;
    QString m_skipReason;
};
