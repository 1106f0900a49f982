/*
 * Serves the control channel over a QLocalServer. Each complete line on a connection is parsed
 * and, if it is a JSON object, passed to the handler given at construction; every answer goes back
 * as one compact JSON line. answerControlLine turns parse errors and non-objects into failure
 * answers, so the handler only ever sees objects. listen reclaims a socket file nobody answers at,
 * and the destructor removes the file after closing.
 */
#include "tools/regsim/control_server.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocalSocket>

namespace tarn::regsim {
namespace {

// The longest request line read in one go, and the amount of unread data past which a connection
// is refused.
constexpr qsizetype kMaxRequest = 256 * 1024;

} // namespace

QJsonObject ControlSuccess(QJsonObject extra)
{
    extra.insert(QStringLiteral("ok"), true);
    return extra;
}

QJsonObject ControlFailure(const QString& why)
{
    return {{"ok", false}, {"error", why}};
}

QJsonObject answerControlLine(const QByteArray& line, const ControlServer::Handler& handler)
{
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return ControlFailure(QStringLiteral("not JSON: %1").arg(parseError.errorString()));
    if (!doc.isObject())
        return ControlFailure(QStringLiteral("a request is a JSON object"));
    return handler(doc.object());
}

ControlServer::ControlServer(Handler handler, QObject* parent) : QObject(parent), handler_(std::move(handler))
{
    // Connections are restricted to the user running the simulator.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &ControlServer::accept);
}

ControlServer::~ControlServer()
{
    if (server_.isListening()) {
        server_.close();
        QFile::remove(path_);
    }
}

bool ControlServer::listen(const QString& path, QString* error)
{
    path_ = path;
    if (QFile::exists(path)) {
        // Someone still answering there owns the port; anything else is left over.
        QLocalSocket probe;
        probe.connectToServer(path);
        // The probe waits up to 200 ms for a connection; if none comes, the file is removed before
        // listening.
        if (probe.waitForConnected(200)) {
            *error = QStringLiteral("another simulator answers at %1").arg(path);
            return false;
        }
        QLocalServer::removeServer(path);
    }
    if (!server_.listen(path)) {
        *error = QStringLiteral("cannot listen at %1: %2").arg(path, server_.errorString());
        return false;
    }
    return true;
}

void ControlServer::accept()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Later data is served on readyRead; the direct call below handles anything already
        // buffered when the connection is taken.
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(socket); });
        serve(socket);
    }
}

void ControlServer::serve(QLocalSocket* socket)
{
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(kMaxRequest).trimmed();
        if (line.isEmpty())
            continue;
        const QJsonObject answer = answerControlLine(line, handler_);
        socket->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
        socket->flush();
    }
    // More unread data than the limit and no line end gets one failure answer, and then the
    // connection is closed.
    if (socket->bytesAvailable() > kMaxRequest) {
        socket->write(QJsonDocument(ControlFailure(QStringLiteral("request too long"))).toJson(QJsonDocument::Compact) + '\n');
        socket->disconnectFromServer();
    }
}

} // namespace tarn::regsim
