// The run-time control channel: a local socket in the machine root that takes one JSON
// object per line and answers each with one JSON object per line ({"ok": true, ...} or
// {"ok": false, "error": "..."}).
#pragma once

#include <QJsonObject>
#include <QLocalServer>
#include <QObject>

#include <functional>

namespace tarn::regsim {

class ControlServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<QJsonObject(const QJsonObject& request)>;

    explicit ControlServer(Handler handler, QObject* parent = nullptr);
    ~ControlServer() override;

    // Listens at this path; a socket left behind by a simulator that is gone is replaced.
    bool listen(const QString& path, QString* error);
    QString path() const { return path_; }

private:
    void accept();
    void serve(class QLocalSocket* socket);

    Handler handler_;
    QLocalServer server_;
    QString path_;
};

// The answers of the control channel: {"ok": true, ...extra} and {"ok": false, "error": why}.
QJsonObject ControlSuccess(QJsonObject extra = {});
QJsonObject ControlFailure(const QString& why);

// Answers one request line; malformed lines get an error answer.
QJsonObject answerControlLine(const QByteArray& line, const ControlServer::Handler& handler);

} // namespace tarn::regsim
