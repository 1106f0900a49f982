// Streams a firmware image into the simulator's boot loader at 4800 and 19200 baud
// and prints how long the records took against the time the line needs for their
// bytes (10 bits per byte). Goal: a ratio of at most 1.05.
//
//   bench_loader_stream [image-bytes]     (regsim is found through TARN_BIN_DIR or beside this program)
#include "configurator/link/common/timing.h"
#include "loader/loader_controller.h"
#include "loader/loader_settings.h"
#include "loader/srecord_check.h"
#include "platform/ui/message_box.h"
#include "tests/support/regsim_process.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>

namespace {

using namespace tarn::loader;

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
    std::optional<QString> answerInput(const QString&, const QString&, const QString&) override { return {}; }
};

// Only the stream's timing matters here; the rest of the window is ignored.
struct TimingView : LoaderView {
    QString image;
    QElapsedTimer clock;
    QList<qint64> lineStartMs;   // when each record was about to be written
    void showStatus(const QString&) override {}
    void clearList(InfoList) override {}
    void addListItem(InfoList, const QString&) override {}
    void setControlEnabled(LoaderControl, bool) override {}
    void moveToTwips(const QPointF&) override {}
    void showPortDialog() override {}
    void showUpgradeDisplay() override {}
    void openProgress(const QString&, qint64, int) override { clock.start(); }
    void setProgress(int) override { lineStartMs << clock.elapsed(); }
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

bool runAt(int baud, int imageBytes)
{
    tarn::test::RegSimOptions options;
    options.port = 4;
    options.baud = baud;
    options.bootLoader = true;
    tarn::test::RegSim sim(options);
    if (!sim.isRunning()) {
        std::fprintf(stderr, "regsim did not start: %s\n", qPrintable(sim.errorText()));
        return false;
    }
    SaveCommSetting(QStringLiteral("COM4"));
    SaveCommSetting(QStringLiteral("%1,N,8,1").arg(baud));

    TimingView view;
    view.image = makeImage(sim.root(), imageBytes);
    const SRecordImage image = readSRecordFile(view.image);
    if (!image.ok) {
        std::fprintf(stderr, "no image: %s\n", qPrintable(image.error));
        return false;
    }
    LoaderContext context;
    LoaderController controller(context, view, sim.root());
    controller.load();
    YesAnswerer answers;
    tarn::ui::BoxAnswerer* previous = tarn::ui::installAnswerer(&answers);
    controller.startTransfer();
    tarn::ui::installAnswerer(previous);

    if (!answers.unexpected.isEmpty() || view.lineStartMs.size() != image.lines.size()) {
        std::fprintf(stderr, "the run did not stream the whole image: %s\n", qPrintable(answers.unexpected.join('\n')));
        return false;
    }
    // From the first record to the start of the last one: every record in between
    // has been written and paced out by then.
    qint64 bytes = 0;
    for (qsizetype i = 0; i + 1 < image.lines.size(); ++i)
        bytes += image.lines.at(i).size() + 2;
    const double streamMs = double(view.lineStartMs.back() - view.lineStartMs.front());
    const double lineMs = bytes * 10.0 * 1000.0 / baud;
    std::printf("%6d baud  %6lld bytes in %4lld records  stream %8.1f ms  line time %8.1f ms  ratio %.3f %s\n", baud,
                static_cast<long long>(bytes), static_cast<long long>(image.lines.size() - 1), streamMs, lineMs,
                streamMs / lineMs, streamMs / lineMs <= 1.05 ? "(goal <= 1.05 met)" : "(goal <= 1.05 MISSED)");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int imageBytes = argc > 1 ? QByteArray(argv[1]).toInt() : 2048;
    tarn::setTimeScale(0.5);   // the waits around the stream; the stream itself is not scaled
    bool ok = true;
    for (int baud : {4800, 19200})
        ok = runAt(baud, imageBytes) && ok;
    return ok ? 0 : 1;
}
