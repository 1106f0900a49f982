/*
 * Accumulates a reply chunk by chunk and, after each chunk, runs the command or metering end test
 * over all the text so far. Once that test passes, the state is fixed as Rejected or Complete and
 * later chunks change nothing.
 */
#include "configurator/link/reply_framer.h"

#include "configurator/link/protocol.h"

#include <utility>

namespace tarn::link {

ReplyFramer::ReplyFramer(ExchangeKind kind, QString expected)
    : m_kind(kind), m_expected(std::move(expected))
{
}

FrameState ReplyFramer::feed(const QByteArray& chunk)
{
    // An empty chunk cannot finish a reply, so the state comes back unchanged.
    if (ended() || chunk.isEmpty())
        return m_state;
    m_collected += QString::fromLatin1(chunk);
    const bool complete = m_kind == ExchangeKind::Command
                              ? IsCommandReplyComplete(m_collected, m_expected)
                              : IsMeteringReplyComplete(m_collected, m_expected);
    if (complete)
        m_state = IsRejected(m_collected) ? FrameState::Rejected : FrameState::Complete;
    return m_state;
}

QString ReplyFramer::result() const
{
    switch (m_state) {
    case FrameState::Rejected:
        return QStringLiteral("ERROR");
    case FrameState::Complete:
        return m_collected;
    case FrameState::Collecting:
        break;
    }
    return {};
}

} // namespace tarn::link
