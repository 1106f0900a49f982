// Download speed of the setup program's DownloadFile against the curl program on the
// same work.
//
// Starts nginx on 127.0.0.1 (as the download tests do), serves one file of
// incompressible data (1 GB by default, so a transfer lasts long enough to stand out
// of the machine's noise) and fetches it in turns into the same temporary folder:
// with `curl -o FILE` followed by `sync FILE`, and with DownloadFile, which flushes
// its file to disk before giving it its name (an installer must not lose what it
// fetched). Both are timed alike, from the start until the file is on disk, and the
// order turns every round. Prints each one's throughput (best and median) and the
// ratio of ours to curl's; the goal is at least 0.95 on the median. Run by hand,
// pinned to two cores:
//   taskset -c 6,7 bench_media_download [--megabytes N] [--rounds N]
#include "bench/support/median.h"
#include "setup/media/web_download.h"
#include "tests/setup/media/nginx_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Options {
    qint64 megabytes = 1000;
    int rounds = 5;
};

Options parseOptions(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == "--megabytes")
            options.megabytes = std::max<qint64>(1, arguments[i + 1].toLongLong());
        else if (arguments[i] == "--rounds")
            options.rounds = std::max(1, arguments[i + 1].toInt());
    }
    return options;
}

QByteArray noise(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(27);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), static_cast<qsizetype>(size / 4));
    return bytes;
}

// Seconds for one download until its file is on disk, or a negative number when it
// failed or came out short.
double timeCurl(const QString& curl, const QString& sync, const QString& url, const QString& target, qint64 size)
{
    QFile::remove(target);
    QElapsedTimer clock;
    clock.start();
    const bool ok = QProcess::execute(curl, {"--silent", "--fail", "--noproxy", "*", "--output", target, url}) == 0
        && QProcess::execute(sync, {"--", target}) == 0;
    const double seconds = clock.nsecsElapsed() / 1e9;
    return ok && QFileInfo(target).size() == size ? seconds : -1;
}

double timeDownloadFile(const QString& url, const QString& target, qint64 size)
{
    QFile::remove(target);
    tarn::setup::DownloadRequest request;
    request.url = url;
    request.targetFile = target;
    request.progress = [](int, const QString&) { return true; };
    QElapsedTimer clock;
    clock.start();
    const tarn::setup::DownloadResult result = tarn::setup::DownloadFile(request);
    const double seconds = clock.nsecsElapsed() / 1e9;
    return result.ok() && QFileInfo(target).size() == size ? seconds : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app.arguments());
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    const QString curl = QStandardPaths::findExecutable("curl");
    const QString sync = QStandardPaths::findExecutable("sync");
    if (curl.isEmpty() || sync.isEmpty()) {
        std::fprintf(stderr, "the curl or the sync program is not installed\n");
        return 2;
    }
    NginxServer server;
    if (!server.running()) {
        std::fprintf(stderr, "nginx did not start: %s\n", qPrintable(server.skipReason()));
        return 2;
    }
    const qint64 size = options.megabytes * 1000 * 1000;
    server.serveIn("files", "big.7zip", noise(size));
    const QString url = server.url("/files/big.7zip");
    QTemporaryDir folder;

    std::vector<double> curlSeconds;
    std::vector<double> ourSeconds;
    for (int round = 0; round < options.rounds; ++round) {
        // Whatever runs second finds the page cache and the disk busier; take turns.
        const bool curlFirst = round % 2 == 0;
        double c = -1;
        double o = -1;
        for (int turn = 0; turn < 2; ++turn) {
            // What the previous download left to write is not charged to the next.
            ::sync();
            if ((turn == 0) == curlFirst)
                c = timeCurl(curl, sync, url, folder.filePath("curl.out"), size);
            else
                o = timeDownloadFile(url, folder.filePath("ours.7zip"), size);
        }
        QFile::remove(folder.filePath("curl.out"));
        QFile::remove(folder.filePath("ours.7zip"));
        if (c < 0 || o < 0) {
            std::fprintf(stderr, "round %d: a download failed (curl %.3f s, DownloadFile %.3f s)\n", round + 1, c, o);
            return 1;
        }
        std::printf("round %d: curl + sync %.3f s, DownloadFile %.3f s\n", round + 1, c, o);
        std::fflush(stdout);
        curlSeconds.push_back(c);
        ourSeconds.push_back(o);
    }
    const double mb = size / 1e6;
    const double bestCurl = *std::min_element(curlSeconds.begin(), curlSeconds.end());
    const double bestOurs = *std::min_element(ourSeconds.begin(), ourSeconds.end());
    const double medianCurl = tarn::bench::median(curlSeconds);
    const double medianOurs = tarn::bench::median(ourSeconds);
    std::printf("file %.0f MB, %d rounds          best MB/s   median MB/s\n", mb, options.rounds);
    std::printf("curl + sync                    %10.1f %12.1f\n", mb / bestCurl, mb / medianCurl);
    std::printf("DownloadFile                   %10.1f %12.1f\n", mb / bestOurs, mb / medianOurs);
    const double ratio = medianCurl / medianOurs;
    std::printf("ratio best %.3f, median %.3f (goal: median at least 0.95): %s\n", bestCurl / bestOurs, ratio,
        ratio >= 0.95 ? "met" : "NOT met");
    return ratio >= 0.95 ? 0 : 1;
}
