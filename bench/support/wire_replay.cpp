/*
 * Replays a span of the simulator's wire log twice, to find how long it actually kept the line
 * busy and how long it would take at best. measureSpan turns the span's heard rx entries into
 * writes, each carrying the tx pieces that followed it. stepFor gives each write its rule. One
 * Timeline is built from the logged times; a second places each write at the moment earliest()
 * allows. A Timeline tracks when each direction of the line is next free, so bytes queue behind
 * earlier ones. describe, keepWireLog and RunAtEachBaud format the figures, keep the log and drive
 * the runs.
 */
#include "bench/support/wire_replay.h"

#include <QApplication>

#include "bench/support/bench_stats.h"
#include "bench/support/machine_load.h"
#include "configurator/link/protocol.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <limits>
#include <optional>

namespace tarn::bench {
namespace {

// Ten bit times per byte, in ms: at 9600 baud a byte takes 10*1000/9600 ≈ 1.04 ms. A non-positive
// baud gives 0, so those bytes take no line time.
double byteMs(int baud)
{
    return baud > 0 ? 10.0 * 1000.0 / baud : 0.0;
}

// One write of the program and the pieces the regulator answered it with.
struct Write {
    QByteArray text;
    double atMs = 0; // when the simulator received it
    double byteMs = 0;
    QList<test::WireEntry> answer;
    Step step;
};

// One byte of the regulator on the line: when its stop bit has arrived.
struct Arrival {
    char byte;
    double atMs;
};

// The timeline of a span: when each write went out, when the line had carried it,
// and when each answering byte arrived.
struct Timeline {
    std::vector<double> sent;
    std::vector<double> heard;
    std::vector<Arrival> arrivals;
    // Both start at minus infinity, so std::max never holds back the first write or piece.
    double rxFree = -std::numeric_limits<double>::infinity();
    double txFree = -std::numeric_limits<double>::infinity();

    void write(const Write& w, double at)
    {
        sent.push_back(at);
        // A write finishes arriving only after the previous one has. For example, with rxFree at
        // 12 ms and a 5-byte write at 10 ms and 1.04 ms per byte, it is heard at 12 + 5.2 = 17.2
        // ms.
        rxFree = std::max(at, rxFree) + double(w.text.size()) * w.byteMs;
        heard.push_back(rxFree);
    }
    // The regulator answers once the line has carried the write, behind what it still sends.
    void answer(const QList<test::WireEntry>& pieces, double heardAt)
    {
        for (const test::WireEntry& piece : pieces) {
            // A piece starts once the write is heard and the previous piece has left, plus its own
            // logged pause.
            const double start = std::max(heardAt, txFree) + piece.pauseMs;
            place(piece, start);
        }
    }
    // As it happened: each piece at its logged start.
    void answerAsLogged(const QList<test::WireEntry>& pieces)
    {
        for (const test::WireEntry& piece : pieces)
            place(piece, piece.timeMs);
    }
    void place(const test::WireEntry& piece, double start)
    {
        const double each = byteMs(piece.baud);
        for (qsizetype i = 0; i < piece.text.size(); ++i)
            arrivals.push_back({piece.text.at(i), start + double(i + 1) * each});
        txFree = start + double(piece.text.size()) * each;
    }
    // When the reply to the write sent at `since` ended; nothing when it never did.
    std::optional<double> replyEnd(double since, const ReplyEnded& ended) const
    {
        QByteArray collected;
        for (const Arrival& a : arrivals) {
            // Only bytes strictly after `since` count, so the reply is looked for in what followed
            // the write.
            if (a.atMs <= since)
                continue;
            collected += a.byte;
            if (ended(collected))
                return a.atMs;
        }
        return std::nullopt;
    }
};

// When write `k` may go out, by its rule; nothing when the reply it waits for never ended.
std::optional<double> earliest(const Timeline& t, const std::vector<Write>& writes, std::size_t k)
{
    const Write& before = writes[k - 1];
    const Step& step = writes[k].step;
    switch (step.after) {
    case After::Write:
        // After::Write counts from when the previous write went out; LineDrained counts from when
        // the line had carried it in full.
        return t.sent[k - 1] + step.waitMs;
    case After::LineDrained:
        return t.heard[k - 1] + step.waitMs;
    case After::ReplyEnd:
        // Only the previous write's own test can mark its reply's end; with no test, there is no
        // moment to wait for.
        if (!before.step.replyEnded)
            return std::nullopt;
        if (const auto end = t.replyEnd(t.sent[k - 1], before.step.replyEnded))
            return *end + step.waitMs;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> spanEnd(const Timeline& t, const std::vector<Write>& writes)
{
    const Write& last = writes.back();
    // When the last write has no reply test, the span ends as soon as the line has carried it.
    if (!last.step.replyEnded)
        return t.heard.back();
    return t.replyEnd(t.sent.back(), last.step.replyEnded);
}

} // namespace

WireFigures measureSpan(const QList<test::WireEntry>& log, qsizetype from, qsizetype to, const StepFor& stepFor)
{
    WireFigures figures;
    std::vector<Write> writes;
    // The bounds are clamped to the log, so an out-of-range from or to only narrows the span.
    for (qsizetype i = std::max<qsizetype>(0, from); i < std::min(to, log.size()); ++i) {
        const test::WireEntry& e = log.at(i);
        // tx entries before the first write are skipped: no write in the span asked for them.
        if (e.dir == QLatin1String("rx") && !e.dropped) {
            Write w;
            w.text = e.text;
            w.atMs = e.timeMs;
            w.byteMs = byteMs(e.baud);
            // The index is taken before the push, so the first write gets 0 and each call comes in
            // log order, as StepFor requires.
            w.step = stepFor(int(writes.size()), e.text);
            writes.push_back(w);
            figures.bytes += e.text.size();
            figures.lineMs += double(e.text.size()) * w.byteMs;
        } else if (e.dir == QLatin1String("tx") && !writes.empty()) {
            writes.back().answer.append(e);
            figures.bytes += e.text.size();
            figures.lineMs += double(e.text.size()) * byteMs(e.baud);
            figures.regulatorMs += e.pauseMs;
        }
    }
    figures.writes = int(writes.size());
    if (writes.empty()) {
        figures.error = QStringLiteral("the simulator heard nothing");
        return figures;
    }
    // The first write's wait is left out, because the span starts with that write.
    for (std::size_t k = 1; k < writes.size(); ++k)
        figures.waitsMs += writes[k].step.waitMs;

    // As it happened.
    Timeline actual;
    for (const Write& w : writes) {
        actual.write(w, w.atMs);
        actual.answerAsLogged(w.answer);
    }
    const std::optional<double> actualEnd = spanEnd(actual, writes);
    if (!actualEnd) {
        figures.error = QStringLiteral("the last reply of the span never ended");
        return figures;
    }
    // The measured time counts from the first write's logged time.
    figures.measuredMs = *actualEnd - writes.front().atMs;

    // Every write at its earliest moment.
    Timeline ideal;
    for (std::size_t k = 0; k < writes.size(); ++k) {
        // The ideal timeline puts the first write at 0, so its end is already a duration.
        double at = 0;
        if (k > 0) {
            const std::optional<double> allowed = earliest(ideal, writes, k);
            if (!allowed) {
                figures.error = QStringLiteral("write %1 (%2) waits for a reply that never ended")
                                    .arg(k)
                                    .arg(QString::fromLatin1(writes[k].text.left(20)).trimmed());
                return figures;
            }
            at = *allowed;
        }
        ideal.write(writes[k], at);
        // Answers are placed from when this timeline heard the write, not at their logged times,
        // so each reply moves with its write.
        ideal.answer(writes[k].answer, ideal.heard.back());
    }
    const std::optional<double> idealEnd = spanEnd(ideal, writes);
    if (!idealEnd) {
        figures.error = QStringLiteral("the last reply of the span never ended");
        return figures;
    }
    figures.idealMs = *idealEnd;
    return figures;
}

ReplyEnded commandReplyEnd(const QString& expected)
{
    return [expected](const QByteArray& collected) {
        return link::IsCommandReplyComplete(QString::fromLatin1(collected), expected);
    };
}

ReplyEnded meteringReplyEnd(const QString& expected)
{
    // The exchange ends on ">" or the expected text: the next one may go out at once,
    // whether the rest of the prompt line follows or not.
    return [expected](const QByteArray& collected) {
        return link::IsMeteringReplyComplete(QString::fromLatin1(collected), expected);
    };
}

QString describe(const QString& what, int baud, const std::vector<WireFigures>& runs)
{
    const WireFigures m = medianRun(runs);
    // low starts at infinity and high at 0, so the first run sets both; with no runs the range
    // prints as inf to 0.
    double low = std::numeric_limits<double>::infinity();
    double high = 0;
    for (const WireFigures& r : runs) {
        low = std::min(low, r.ratio());
        high = std::max(high, r.ratio());
    }
    return QStringLiteral("%1 at %2 baud: measured %3 ms, ideal %4 ms (line %5 ms for %6 bytes, prescribed pauses "
                          "%7 ms, regulator %8 ms), ratio %9 (median of %10, range %11 to %12)")
        .arg(what)
        .arg(baud)
        .arg(m.measuredMs, 0, 'f', 1)
        .arg(m.idealMs, 0, 'f', 1)
        .arg(m.lineMs, 0, 'f', 1)
        .arg(m.bytes)
        .arg(m.waitsMs, 0, 'f', 0)
        .arg(m.regulatorMs, 0, 'f', 0)
        .arg(m.ratio(), 0, 'f', 3)
        .arg(runs.size())
        .arg(low, 0, 'f', 3)
        .arg(high, 0, 'f', 3);
}

void keepWireLog(const test::RegSim& sim, const QString& name)
{
    const QString folder = qEnvironmentVariable("TARN_BENCH_WIRE_LOGS");
    // Nothing is kept when the variable is unset or the folder cannot be made.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    const QString target = folder + QStringLiteral("/") + name + QStringLiteral(".jsonl");
    // QFile::copy does not overwrite an existing file, so an older log of the same name is removed
    // first.
    QFile::remove(target);
    QFile::copy(sim.wireLogPath(), target);
}

int RunAtEachBaud(int argc, char** argv, const std::function<bool(int baud, QTextStream& out)>& measure)
{
    // The platform is set before QApplication reads it, and only when the caller gave none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    out << "Source of time: the simulator's wire log (its own process)." << Qt::endl;
    bool ok = true;
    for (const int baud : {4800, 9600, 19200}) {
        out << "load before " << baud << " baud: " << machineLoad() << Qt::endl;
        // measure still runs at every baud after a failure; ok keeps the failure, so the exit code
        // becomes 1.
        ok = measure(baud, out) && ok;
    }
    out << "load at the end: " << machineLoad() << Qt::endl;
    return ok ? 0 : 1;
}

} // namespace tarn::bench
