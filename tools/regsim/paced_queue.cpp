/*
 * Paces pieces by line time: push places each piece after the line is free plus its pause, and
 * takeDue releases the bytes whose time has come, with their crossing times and the baud switch of
 * each finished piece; nextDueUs tells the caller when to wake.
 */
#include "tools/regsim/paced_queue.h"

#include <algorithm>
#include <cmath>

namespace tarn::regsim {

double byteMicroseconds(int baud)
{
    // At 19200 baud one byte takes about 520.8 µs; a baud of zero or less gives 0, so bytes fall
    // due at their piece's start.
    return baud > 0 ? 10.0 * 1e6 / baud : 0.0;
}

qint64 PacedQueue::Item::dueOf(qsizetype index) const
{
    // A byte has arrived when its stop bit has, one byte time after it started.
    return startUs + static_cast<qint64>(std::llround(static_cast<double>(index + 1) * byteUs));
}

qint64 PacedQueue::push(const Piece& piece, qint64 nowUs, double byteUs)
{
    Item item;
    item.bytes = piece.bytes;
    item.byteUs = byteUs;
    item.switchBaudAfter = piece.switchBaudAfter;
    // Three bytes at 1000 µs each pushed at 0 fall due at 1000, 2000 and 3000, and the line is
    // free again at 3000.
    item.startUs = std::max(nowUs, lineFreeUs_) + qint64(piece.pauseMs) * 1000;
    lineFreeUs_ = item.bytes.isEmpty() ? item.startUs : item.dueOf(item.bytes.size() - 1);
    items_.push_back(item);
    return item.startUs;
}

PacedQueue::Released PacedQueue::takeDue(qint64 nowUs)
{
    Released out;
    const qint64 horizon = nowUs + kToleranceUs;
    while (!items_.empty()) {
        Item& head = items_.front();
        if (head.bytes.isEmpty() && head.startUs > horizon)
            break;
        qsizetype end = head.sent;
        while (end < head.bytes.size() && head.dueOf(end) <= horizon) {
            out.crossedUs.push_back(head.dueOf(end));
            ++end;
        }
        out.bytes += head.bytes.mid(head.sent, end - head.sent);
        head.sent = end;
        if (head.sent < head.bytes.size())
            break;
        if (head.switchBaudAfter != 0)
            out.baudSwitches.push_back(head.switchBaudAfter);
        items_.pop_front();
    }
    return out;
}

std::optional<qint64> PacedQueue::nextDueUs() const
{
    if (items_.empty())
        return std::nullopt;
    const Item& head = items_.front();
    return head.bytes.isEmpty() ? head.startUs : head.dueOf(head.sent);
}

void PacedQueue::clear()
{
    items_.clear();
    lineFreeUs_ = 0;
}

} // namespace tarn::regsim
