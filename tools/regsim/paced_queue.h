// Bytes on a serial line take time: ten bit times each (start, eight data bits, stop).
// The queue hands out bytes only once they would have crossed the line, one piece after
// the other, each piece after its own quiet time.
#pragma once

#include "tools/regsim/reply.h"

#include <QtGlobal>

#include <deque>
#include <optional>
#include <vector>

namespace tarn::regsim {

// Microseconds one byte takes at a line speed.
double byteMicroseconds(int baud);

class PacedQueue {
public:
    // A byte counts as due this close before its time: the wake-up of a timer takes
    // about as long, so a byte goes out neither early nor late by more than that.
    static constexpr qint64 kToleranceUs = 30;

    struct Released {
        QByteArray bytes;
        // When each byte of `bytes` had crossed the line: a late caller takes its bytes at
        // their own times, not at the time it got round to them.
        std::vector<qint64> crossedUs;
        std::vector<int> baudSwitches; // of pieces whose last byte went out
    };

    // Queues a piece behind everything queued; returns the time its first byte starts.
    qint64 push(const Piece& piece, qint64 nowUs, double byteUs);

    Released takeDue(qint64 nowUs);
    std::optional<qint64> nextDueUs() const;
    bool isEmpty() const { return items_.empty(); }
    void clear();

private:
    struct Item {
        QByteArray bytes;
        qint64 startUs = 0;
        double byteUs = 0;
        qsizetype sent = 0;
        int switchBaudAfter = 0;

        qint64 dueOf(qsizetype index) const;
    };
    std::deque<Item> items_;
    qint64 lineFreeUs_ = 0;
};

} // namespace tarn::regsim
