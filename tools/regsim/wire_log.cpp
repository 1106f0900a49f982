/*
 * Writes wire-log entries as compact JSON, one per line, to a file that is truncated on open.
 * received, sent and event each build an entry, and append stamps its time and writes it.
 */
#include "tools/regsim/wire_log.h"

#include <QJsonDocument>

namespace tarn::regsim {

bool WireLog::open(const QString& path, QString* error)
{
    file_.setFileName(path);
    // Unbuffered sends each entry to the file at once, so a reader sees it while the simulator
    // runs.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        *error = QStringLiteral("cannot write the wire log %1: %2").arg(path, file_.errorString());
        return false;
    }
    return true;
}

void WireLog::append(QJsonObject entry, qint64 timeUs)
{
    // Until open succeeds, entries are discarded without any error.
    if (!file_.isOpen())
        return;
    // Microseconds become milliseconds with the fraction kept: 1500 becomes 1.5.
    entry.insert(QStringLiteral("time"), static_cast<double>(timeUs) / 1000.0);
    // One write per entry, so a reader never sees half a line.
    file_.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
}

void WireLog::received(qint64 timeUs, int clientBaud, const QByteArray& bytes, bool dropped)
{
    QJsonObject entry{{"dir", "rx"}, {"baud", clientBaud}, {"text", QString::fromLatin1(bytes)}};
    // The dropped, clientBaud and pause keys are written only when they apply, so a plain entry
    // carries just dir, baud, text and time.
    if (dropped)
        entry.insert(QStringLiteral("dropped"), true);
    append(entry, timeUs);
}

void WireLog::sent(qint64 timeUs, int baud, const QByteArray& bytes, int clientBaud, int pauseMs)
{
    QJsonObject entry{{"dir", "tx"}, {"baud", baud}, {"text", QString::fromLatin1(bytes)}};
    // A client listening at another speed receives garbage.
    if (clientBaud != baud)
        entry.insert(QStringLiteral("clientBaud"), clientBaud);
    if (pauseMs > 0)
        entry.insert(QStringLiteral("pause"), pauseMs);
    append(entry, timeUs);
}

void WireLog::event(qint64 timeUs, int baud, const QString& what)
{
    append(QJsonObject{{"dir", "event"}, {"baud", baud}, {"text", what}}, timeUs);
}

} // namespace tarn::regsim
