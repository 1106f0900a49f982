/*
 * Tests ReplyFramer, which gathers a reply fed in one or more reads and ends it on the expected
 * mark or on a refusal. A completed reply reports Complete, and its result is the collected text.
 * A refused reply reports Rejected, and its result is "ERROR". Once the reply has ended, further
 * input is ignored. Each byte becomes exactly one character, whatever its value.
 */
#include "configurator/link/reply_framer.h"

#include <gtest/gtest.h>

using namespace tarn::link;

namespace {

// One scenario: kind and expected configure the framer, wire is everything the port delivers, and
// state and result are what the framer must report after all of wire has gone in.
struct FrameCase {
    ExchangeKind kind;
    const char* expected;
    QByteArray wire;
    FrameState state;
    const char* result;
};

// Every way of cutting the wire into two reads frames the same as one read.
TEST(ReplyFramer, FramesTheSameWhereverTheInputIsSplit)
{
    // A "?" line makes the reply Rejected even when the end prompt follows it. The third case
    // completes even though its text never contains the ">" mark.
    const FrameCase cases[] = {
        {ExchangeKind::Command, ">", "Read cnf 11=1200\r\n> \n\r", FrameState::Complete, "Read cnf 11=1200\r\n> \n\r"},
        {ExchangeKind::Command, ">", "Read cnf 99=\r\n?\r\n> \n\r", FrameState::Rejected, "ERROR"},
        {ExchangeKind::Command, ">", "\r\nFRONT RS-232 PORT", FrameState::Complete, "\r\nFRONT RS-232 PORT"},
        {ExchangeKind::Command, "SAVE ALL", "Save all\r\nSAVE ALL \n\r", FrameState::Complete, "Save all\r\nSAVE ALL \n\r"},
        {ExchangeKind::Metering, ">", "1\r\n2\r\nPCMT\r\n>", FrameState::Complete, "1\r\n2\r\nPCMT\r\n>"},
        {ExchangeKind::Metering, ">", "PCMT\r\n?", FrameState::Rejected, "ERROR"},
    };
    for (const FrameCase& c : cases) {
        // The cut runs from 0 up to the full size inclusive, so an empty first read and an empty
        // second read are both tried; a 4-byte wire gives five splits.
        for (qsizetype cut = 0; cut <= c.wire.size(); ++cut) {
            // A new framer for each cut, so nothing gathered in one split can leak into the next.
            ReplyFramer framer(c.kind, QString::fromLatin1(c.expected));
            framer.feed(c.wire.left(cut));
            framer.feed(c.wire.mid(cut));
            EXPECT_EQ(framer.state(), c.state) << c.wire.constData() << " cut at " << cut;
            EXPECT_EQ(framer.result(), QString::fromLatin1(c.result)) << c.wire.constData() << " cut at " << cut;
        }
    }
}

TEST(ReplyFramer, AnEndMarkSplitAcrossReadsEndsOnlyWhenWhole)
{
    ReplyFramer framer(ExchangeKind::Command, ">");
    // ">" alone does not end a command reply: the prompt only counts once the " \n\r" that follows
    // it has arrived in full.
    EXPECT_EQ(framer.feed("Read cnf 11=1200\r\n>"), FrameState::Collecting);
    EXPECT_EQ(framer.feed(" \n"), FrameState::Collecting);
    // Until the reply is Complete, result() stays empty even though bytes have already been
    // collected.
    EXPECT_EQ(framer.result(), QString());
    EXPECT_EQ(framer.feed("\r"), FrameState::Complete);
}

TEST(ReplyFramer, TakesNothingOnceEnded)
{
    ReplyFramer framer(ExchangeKind::Command, "SAVE ALL");
    framer.feed("Save all\r\nSAVE ALL \n\r");
    // The extra "?" would refuse an open reply, but after Complete it is ignored: the state stays
    // Complete and collected() is unchanged.
    EXPECT_EQ(framer.feed("> \n\r?"), FrameState::Complete);
    EXPECT_EQ(framer.collected(), QStringLiteral("Save all\r\nSAVE ALL \n\r"));
}

TEST(ReplyFramer, KeepsEveryByteValueAsOneCharacter)
{
    ReplyFramer framer(ExchangeKind::Metering, ">");
    // The length is given explicitly, so the leading NUL is kept rather than ending the data.
    const QByteArray wire("\x00\xff\x80>", 4);
    EXPECT_EQ(framer.feed(wire), FrameState::Complete);
    EXPECT_EQ(framer.collected().size(), 4);
    // 0xff maps to U+00FF, not to a replacement character or a two-byte sequence.
    EXPECT_EQ(framer.collected().at(1).unicode(), 0xff);
}

} // namespace
