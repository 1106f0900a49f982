// What the regulator sends back for one input line: pieces of text, each of which may
// wait a while after the one before (a restart, an erase), and may change the line
// speed once it has gone out.
#pragma once

#include <QByteArray>

#include <vector>

namespace tarn::regsim {

struct Piece {
    QByteArray bytes;
    int pauseMs = 0;          // quiet time on the line before this piece
    int switchBaudAfter = 0;  // when non-zero, the line speed once this piece is out
};

using Reply = std::vector<Piece>;

// The texts the regulator frames its answers with.
namespace wire {
inline constexpr char kCrLf[] = "\r\n";
// The prompt: ">", a blank, LF, CR. Callers wait for it after most commands.
inline constexpr char kPrompt[] = "> \n\r";
inline constexpr char kReject[] = "?\r\n";
// The front port's banner, sent when the port starts.
inline constexpr char kPortBanner[] = "FRONT RS-232 PORT";
inline constexpr char kBootBanner[] = "(E)rase or (P)rogram";
} // namespace wire

inline QByteArray flatten(const Reply& reply)
{
    QByteArray out;
    for (const Piece& p : reply)
        out += p.bytes;
    return out;
}

} // namespace tarn::regsim
