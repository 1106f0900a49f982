// Figures of a benchmark, read from the simulator's wire log: how long a run of the
// program kept the line busy, against how long the same run takes when every write goes
// out at the earliest moment its rule allows (the end of the reply it waits for, the
// pause the flow prescribes, the line having carried the write before).
//
// Both timelines use the line as the simulator models it: a write takes ten bit times
// per byte to arrive, answers leave at ten bit times per byte after the regulator's own
// pauses. The measured one takes the write times and answer times from the log; the
// ideal one replays the same bytes with writes at their earliest moments.
#pragma once

#include "tests/support/regsim_process.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTextStream>

#include <functional>

namespace tarn::bench {

// What one write of the program waited for after the write before it.
enum class After {
    ReplyEnd,    // the end of the reply to the write before (see ReplyEnded)
    Write,       // the write before itself (a fixed wait from the moment it was written)
    LineDrained, // the line having carried the write before
};

// True when the reply bytes collected since a write (everything that arrived after it)
// hold the reply's end.
using ReplyEnded = std::function<bool(const QByteArray& collected)>;

struct Step {
    After after = After::ReplyEnd;
    double waitMs = 0;      // the pause the flow prescribes on top
    ReplyEnded replyEnded;  // how the reply to this write ends; empty: nothing waits for it
};

// The rule of each write, from the write's index in the span and its bytes; called once
// per write, in order, so that it may keep count of where the flow stands. The first
// write's `after` and `waitMs` are not used: the span starts with it.
using StepFor = std::function<Step(int index, const QByteArray& text)>;

struct WireFigures {
    int writes = 0;
    qint64 bytes = 0;         // both directions, the answers to the span's writes included
    double lineMs = 0;        // ten bit times for each of those bytes
    double waitsMs = 0;       // the prescribed pauses of the span
    double regulatorMs = 0;   // pauses the regulator kept on purpose (restart, erase)
    double measuredMs = 0;    // first byte of the first write to the span's end, as it happened
    double idealMs = 0;       // the same with every write at its earliest moment
    QString error;            // empty when the span could be read

    bool ok() const { return error.isEmpty(); }
    double ratio() const { return idealMs > 0 ? measuredMs / idealMs : 0; }
};

// The span of log entries [from, to): its writes (the received entries the simulator
// heard) and the answers that followed each. The span ends when the last write's reply
// has ended by its step's test, or, when that step has no test, when the line has
// carried the last write.
WireFigures measureSpan(const QList<test::WireEntry>& log, qsizetype from, qsizetype to, const StepFor& stepFor);

// End tests of the regulator link: a command reply ends on "<expected> \n\r", "?" or the
// port banner; a metering reply on ">" or the expected text (the rest of its prompt line,
// if any, is not waited for).
ReplyEnded commandReplyEnd(const QString& expected);
ReplyEnded meteringReplyEnd(const QString& expected);

// The main of a serial benchmark: a QApplication (offscreen unless a platform is set),
// then `measure` at 4800, 9600 and 19200 baud; non-zero when a measurement failed.
int RunAtEachBaud(int argc, char** argv, const std::function<bool(int baud, QTextStream& out)>& measure);

} // namespace tarn::bench
