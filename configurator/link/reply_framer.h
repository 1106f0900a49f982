// Collects the bytes of one reply and decides when it has ended. Fed chunk by chunk as
// they arrive, so a reply split at any byte frames the same as one read whole.
#pragma once

#include <QByteArray>
#include <QString>

namespace tarn::link {

// The command exchange waits for "<expected> \n\r", a "?" or the port banner; the
// metering exchange for ">" or the expected text anywhere, or a "?".
enum class ExchangeKind { Command, Metering };

enum class FrameState { Collecting, Complete, Rejected };

class ReplyFramer {
public:
    ReplyFramer(ExchangeKind kind, QString expected);

    // Appends a chunk (one byte per character) and runs the end test over everything
    // collected. Once ended, further chunks are refused and left to the caller.
    FrameState feed(const QByteArray& chunk);

    FrameState state() const { return m_state; }
    bool ended() const { return m_state != FrameState::Collecting; }
    const QString& collected() const { return m_collected; }
    // "ERROR" for a refused line, the collected reply once complete, empty before.
    QString result() const;

private:
    ExchangeKind m_kind;
    QString m_expected;
    QString m_collected;
    FrameState m_state = FrameState::Collecting;
};

} // namespace tarn::link
