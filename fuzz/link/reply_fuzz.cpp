// Feeds arbitrary regulator replies, cut into arbitrary reads, through the reply framer
// and the value extraction, and checks that framing does not depend on the cuts.
#include "configurator/link/protocol.h"
#include "configurator/link/reply_framer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tarn::link;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int item = data[0] % 40;
    const ExchangeKind kind = (data[1] & 1) ? ExchangeKind::Metering : ExchangeKind::Command;
    const QString expected = (data[1] & 2) ? QStringLiteral("SAVE ALL") : Prompt;
    const QByteArray wire(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    ReplyFramer whole(kind, expected);
    whole.feed(wire);
    ReplyFramer pieces(kind, expected);
    qsizetype at = 0;
    qsizetype step = 1 + (data[0] % 7);
    while (at < wire.size() && !pieces.ended()) {
        pieces.feed(wire.mid(at, step));
        at += step;
        step = 1 + (step * 3) % 11;
    }
    // A reply ends whatever the reads. Read in pieces it may end sooner (on a banner
    // before a later "?"), so a refusal seen in pieces must be one read whole too.
    if (whole.ended() != pieces.ended())
        std::abort();
    if (pieces.state() == FrameState::Rejected && whole.state() != FrameState::Rejected)
        std::abort();
    if (whole.ended() && !whole.collected().startsWith(pieces.collected()) && !pieces.collected().startsWith(whole.collected()))
        std::abort();

    const QString reply = QString::fromLatin1(wire);
    const auto value = ItemValueText(reply, item);
    const qsizetype marker = FindItemValueMarker(reply, item);
    if (value.has_value() != (marker >= 0))
        std::abort();
    if (value && (value->contains(QStringLiteral("\r\n")) || marker > reply.size()))
        std::abort();
    return 0;
}
