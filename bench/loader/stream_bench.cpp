// Programs an image made by objcopy into the simulator's boot loader, with the simulator
// in its own process, at 4800, 9600 and 19200 baud, median of 5 runs. Two figures come
// from the simulator's wire log of each run:
//  - the stream: the first record's first byte to the line having carried the last
//    record, against the line time of the records;
//  - the whole flow: the probe's first byte to the end of the reply to "Save all",
//    against the line time of what crossed plus the flow's prescribed waits (and the
//    regulator's own restart and erase times), with every write at its earliest moment.
// Goals: the stream at most 1.01, the whole flow at most 1.02.
//
// The runs go in parallel, one child process each (this program with --run), so that
// the flow's waits and the slow speeds stay within a few minutes:
//
//   bench_loader_stream [--image-kib N] [--runs N]      (default: 16 KiB, 5 runs)
//
// The full-size figure: --image-kib 64 (about 6.5 minutes, most of it the 4800 baud stream).
#include "bench/support/bench_stats.h"
#include "bench/support/wire_replay.h"
#include "loader/loader_controller.h"
#include "loader/loader_settings.h"
#include "loader/loader_timing.h"
#include "loader/srecord_check.h"
#include "platform/ui/message_box.h"
#include "tests/support/regsim_process.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {

using namespace tarn::loader;
using tarn::bench::After;
using tarn::bench::Step;
using tarn::bench::WireFigures;

constexpr int kBauds[] = {4800, 9600, 19200};

// Answers "continue?" with yes and notes anything else it is shown.
struct YesAnswerer : tarn::ui::BoxAnswerer {
    QStringList unexpected;
    tarn::ui::Answer answerMessage(const QString& text, const QString& title, tarn::ui::Icon, tarn::ui::Buttons,
                                   tarn::ui::Answer) override
    {
        if (title != QLatin1String("Settings File Saved?"))
            unexpected << title + QStringLiteral(": ") + text;
        return tarn::ui::Answer::Yes;
    }
};

// The window is not under test; it hands over the image and notes the last status.
struct QuietView : LoaderView {
    QString image;
    QString status;
    void showStatus(const QString& text) override { status = text; }
    void clearList(InfoList) override {}
    void addListItem(InfoList, const QString&) override {}
    void setControlEnabled(LoaderControl, bool) override {}
    void moveToTwips(const QPointF&) override {}
    void showPortDialog() override {}
    void showUpgradeDisplay() override {}
    void openProgress(const QString&, qint64, int) override {}
    void setProgress(int) override {}
    void closeProgress() override {}
    QString chooseFile(const QString&, const QString&) override { return image; }
    void quit() override {}
};

QString makeImage(const QString& folder, int bytes)
{
    QFile bin(folder + QStringLiteral("/bench.bin"));
    if (!bin.open(QIODevice::WriteOnly))
        return {};
    QByteArray data;
    for (int i = 0; i < bytes; ++i)
        data.append(char((i * 73 + 5) & 0xFF));
    bin.write(data);
    bin.close();
    const QString image = folder + QStringLiteral("/bench.S19");
    QProcess objcopy;
    objcopy.start(QStringLiteral("objcopy"), {QStringLiteral("-I"), QStringLiteral("binary"), QStringLiteral("-O"),
                                              QStringLiteral("srec"), bin.fileName(), image});
    if (!objcopy.waitForFinished(30000) || objcopy.exitCode() != 0)
        return {};
    return image;
}

// The first chunk of the stream: a record. The simulator may hear a record in pieces, or
// two at once, as the pseudo-terminal hands them over.
bool startsStream(const QByteArray& text)
{
    return text.startsWith('S') || text.startsWith('s');
}

// The loader's exchange ends on ">" or "?" anywhere in what arrived.
bool loaderReplyEnded(const QByteArray& collected)
{
    return collected.contains('>') || collected.contains('?');
}

// The writes of the programming flow, in order, with the waits the flow puts before
// each (the application answers the probe, so the flow takes the way through "FLASH").
tarn::bench::StepFor flowSteps()
{
    const LoaderTiming t = loaderTiming();
    auto inStream = std::make_shared<bool>(false);
    auto programming = std::make_shared<bool>(false); // "P" went out; the stream follows
    auto versionsSeen = std::make_shared<int>(0);
    auto wakeUps = std::make_shared<int>(0);
    return [t, inStream, programming, versionsSeen, wakeUps](int, const QByteArray& text) -> Step {
        if (*inStream && text != "VER\r") {
            // Each piece of the stream as soon as the line has carried the one before.
            return {After::LineDrained, 0, {}};
        }
        if (*programming && startsStream(text)) {
            *inStream = true;
            *programming = false;
            return {After::Write, double(t.beforeTransferMs), {}};
        }
        *inStream = false;
        if (text == "\r")
            return {After::Write, (*wakeUps)++ == 0 ? 0.0 : double(t.probeSettleMs), {}};
        if (text == "VER\r") {
            if ((*versionsSeen)++ == 0)
                return {After::Write, double(t.probeAnswerMs), loaderReplyEnded};
            // After the stream: its closing wait and the reboot; the read is a fixed wait.
            return {After::LineDrained, double(t.afterStreamMs + t.rebootMs), {}};
        }
        if (text == "FLASH\r")
            return {After::ReplyEnd, double(t.beforeListingIdentityMs), loaderReplyEnded};
        if (text == "E\r")
            return {After::ReplyEnd, double(t.afterEnterBootLoaderMs), loaderReplyEnded};
        if (text == "P") {
            *programming = true;
            return {After::ReplyEnd, double(t.afterEraseMs), {}};
        }
        if (text == "Default all\r")
            return {After::Write, double(t.newIdentityTimeoutMs), loaderReplyEnded};
        if (text == "Save all\r")
            return {After::ReplyEnd, double(t.afterDefaultsMs), loaderReplyEnded};
        return {After::ReplyEnd, 0, loaderReplyEnded};
    };
}

QString figuresText(const WireFigures& f)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
        .arg(f.measuredMs, 0, 'f', 3)
        .arg(f.idealMs, 0, 'f', 3)
        .arg(f.lineMs, 0, 'f', 3)
        .arg(f.bytes)
        .arg(f.waitsMs, 0, 'f', 3)
        .arg(f.regulatorMs, 0, 'f', 3)
        .arg(f.writes);
}

std::optional<WireFigures> parseFigures(const QStringList& fields, int at)
{
    if (fields.size() < at + 7)
        return std::nullopt;
    WireFigures f;
    f.measuredMs = fields[at].toDouble();
    f.idealMs = fields[at + 1].toDouble();
    f.lineMs = fields[at + 2].toDouble();
    f.bytes = fields[at + 3].toLongLong();
    f.waitsMs = fields[at + 4].toDouble();
    f.regulatorMs = fields[at + 5].toDouble();
    f.writes = fields[at + 6].toInt();
    return f;
}

// One programming run; prints "RESULT stream <figures> flow <figures>".
int runOnce(int baud, int imageBytes)
{
    tarn::test::RegSimOptions options;
    options.port = 4;
    options.baud = baud;
    tarn::test::RegSim sim(options);
    if (!sim.isRunning()) {
        std::fprintf(stderr, "regsim did not start: %s\n", qPrintable(sim.errorText()));
        return 1;
    }
    SaveCommSetting(QStringLiteral("COM%1").arg(sim.port()));
    SaveCommSetting(QStringLiteral("%1,N,8,1").arg(baud));

    QuietView view;
    view.image = makeImage(sim.root(), imageBytes);
    const SRecordImage image = readSRecordFile(view.image);
    if (!image.ok) {
        std::fprintf(stderr, "no image: %s\n", qPrintable(image.error));
        return 1;
    }
    LoaderContext context;
    LoaderController controller(context, view, sim.root());
    controller.load();
    const qsizetype from = sim.wireLog().size();
    YesAnswerer answers;
    tarn::ui::BoxAnswerer* previous = tarn::ui::installAnswerer(&answers);
    controller.startTransfer();
    tarn::ui::installAnswerer(previous);
    if (!answers.unexpected.isEmpty() || view.status != QLatin1String("Transfer Complete!")) {
        std::fprintf(stderr, "the flow did not complete (%s): %s\n", qPrintable(view.status),
                     qPrintable(answers.unexpected.join('\n')));
        return 1;
    }
    const QList<tarn::test::WireEntry> log = sim.wireLog();

    // The stream: every chunk the simulator heard after "P" and before the identity read.
    qsizetype first = -1;
    qsizetype last = -1;
    QByteArray previousWrite;
    for (qsizetype i = from; i < log.size(); ++i) {
        if (log[i].dir != QLatin1String("rx") || log[i].dropped)
            continue;
        if (first < 0 && startsStream(log[i].text) && previousWrite == "P")
            first = i;
        else if (first >= 0 && log[i].text == "VER\r")
            break;
        if (first >= 0)
            last = i;
        previousWrite = log[i].text;
    }
    qint64 recordBytes = 0;
    for (const QByteArray& line : image.lines)
        recordBytes += line.size() + 2;
    const WireFigures stream = tarn::bench::measureSpan(log, first, last + 1, [](int, const QByteArray&) {
        return Step{After::LineDrained, 0, {}};
    });
    // The whole flow: from the probe to the reply to "Save all".
    qsizetype save = -1;
    for (qsizetype i = from; i < log.size(); ++i) {
        if (log[i].dir == QLatin1String("rx") && log[i].text == "Save all\r")
            save = i;
    }
    qsizetype flowEnd = save + 1;
    while (flowEnd < log.size() && log[flowEnd].dir != QLatin1String("rx"))
        ++flowEnd;
    const WireFigures flow = tarn::bench::measureSpan(log, from, flowEnd, flowSteps());
    if (first < 0 || save < 0 || !stream.ok() || !flow.ok() || stream.bytes != recordBytes) {
        std::fprintf(stderr, "the wire log does not hold the whole flow (stream %lld of %lld bytes) %s %s\n",
                     static_cast<long long>(stream.bytes), static_cast<long long>(recordBytes),
                     qPrintable(stream.error), qPrintable(flow.error));
        return 1;
    }
    tarn::bench::keepWireLog(sim, QStringLiteral("loader-%1-%2").arg(baud).arg(QCoreApplication::applicationPid()));
    std::printf("RESULT stream %s flow %s\n", qPrintable(figuresText(stream)), qPrintable(figuresText(flow)));
    return 0;
}

int runAll(int imageKiB, int runs)
{
    QTextStream out(stdout);
    out << "Source of time: the simulator's wire log (its own process); image " << imageKiB
        << " KiB made by objcopy; " << runs << " runs per speed, run side by side." << Qt::endl;
    struct Child {
        int baud;
        std::unique_ptr<QProcess> process;
    };
    std::vector<Child> children;
    for (const int baud : kBauds) {
        for (int run = 0; run < runs; ++run) {
            Child child{baud, std::make_unique<QProcess>()};
            child.process->setProcessChannelMode(QProcess::SeparateChannels);
            child.process->start(QCoreApplication::applicationFilePath(),
                                 {QStringLiteral("--run"), QString::number(baud), QString::number(imageKiB)});
            children.push_back(std::move(child));
        }
    }
    bool ok = true;
    for (const int baud : kBauds) {
        std::vector<WireFigures> streams;
        std::vector<WireFigures> flows;
        for (Child& child : children) {
            if (child.baud != baud)
                continue;
            child.process->waitForFinished(-1);
            const QString output = QString::fromLocal8Bit(child.process->readAllStandardOutput());
            const QStringList fields = output.section(QStringLiteral("RESULT "), 1).simplified().split(u' ');
            const auto stream = fields.value(0) == QLatin1String("stream") ? parseFigures(fields, 1) : std::nullopt;
            const auto flow = fields.value(8) == QLatin1String("flow") ? parseFigures(fields, 9) : std::nullopt;
            if (child.process->exitCode() != 0 || !stream || !flow) {
                out << "a run at " << baud << " baud failed: "
                    << QString::fromLocal8Bit(child.process->readAllStandardError()).trimmed() << Qt::endl;
                ok = false;
                continue;
            }
            streams.push_back(*stream);
            flows.push_back(*flow);
        }
        if (streams.empty())
            continue;
        out << tarn::bench::describe(QStringLiteral("stream"), baud, streams) << Qt::endl;
        out << tarn::bench::describe(QStringLiteral("whole flow"), baud, flows) << Qt::endl;
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--run"))
        return runOnce(args.value(2).toInt(), args.value(3).toInt() * 1024);
    int imageKiB = 16;
    int runs = 5;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--image-kib"))
            imageKiB = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
    }
    return runAll(imageKiB, runs);
}
