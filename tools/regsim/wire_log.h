// A record of everything that crossed the line, one JSON object per line so that tests
// can read it while the simulator runs: {"time": ms since start, "dir": "rx" | "tx" |
// "event", "baud": line speed, "text": the bytes as Latin-1}. "rx" is logged as the bytes
// arrive; "tx" with the time its first byte goes out, one entry per piece of an answer.
// Received bytes that were dropped because the client's speed did not match carry
// "dropped": true; answers sent while the client listens at another speed carry its
// "clientBaud". A piece that the regulator held back on purpose (a restart, an erase, a
// delay fault) carries that quiet time before it as "pause" (ms), so that a reader can
// tell the regulator's own time from time the line stood idle waiting on the client.
#pragma once

#include <QFile>
#include <QJsonObject>
#include <QString>

namespace tarn::regsim {

class WireLog {
public:
    bool open(const QString& path, QString* error);
    QString path() const { return file_.fileName(); }

    void received(qint64 timeUs, int clientBaud, const QByteArray& bytes, bool dropped);
    void sent(qint64 timeUs, int baud, const QByteArray& bytes, int clientBaud, int pauseMs = 0);
    void event(qint64 timeUs, int baud, const QString& what);

private:
    void append(QJsonObject entry, qint64 timeUs);
    QFile file_;
};

} // namespace tarn::regsim
