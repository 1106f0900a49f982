// Download speed of the setup program's DownloadFile against the curl program.
//
// Starts nginx on 127.0.0.1 (as the download tests do), serves one file of incompressible
// data (200 MB by default) and fetches it in turns with `curl -o` and with DownloadFile
// into the same temporary folder, checking each copy's size. Prints each one's best
// throughput and the ratio of ours to curl's; the goal is at least 0.95. Run by hand:
//   bench_media_download [--megabytes N] [--rounds N]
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

#include <algorithm>
#include <cstdio>

namespace {

struct Options {
    qint64 megabytes = 200;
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

// Seconds for one download, or a negative number when it failed or came out short.
double timeCurl(const QString& curl, const QString& url, const QString& target, qint64 size)
{
    QFile::remove(target);
    QElapsedTimer clock;
    clock.start();
    const int status = QProcess::execute(curl, {"--silent", "--fail", "--noproxy", "*", "--output", target, url});
    const double seconds = clock.nsecsElapsed() / 1e9;
    return status == 0 && QFileInfo(target).size() == size ? seconds : -1;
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
    if (curl.isEmpty()) {
        std::fprintf(stderr, "the curl program is not installed\n");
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

    double bestCurl = 1e99;
    double bestOurs = 1e99;
    for (int round = 0; round < options.rounds; ++round) {
        const double c = timeCurl(curl, url, folder.filePath("curl.out"), size);
        const double o = timeDownloadFile(url, folder.filePath("ours.7zip"), size);
        if (c < 0 || o < 0) {
            std::fprintf(stderr, "round %d: a download failed (curl %.3f s, DownloadFile %.3f s)\n", round + 1, c, o);
            return 1;
        }
        std::printf("round %d: curl %.3f s, DownloadFile %.3f s\n", round + 1, c, o);
        bestCurl = std::min(bestCurl, c);
        bestOurs = std::min(bestOurs, o);
    }
    const double mb = size / 1e6;
    const double ratio = bestCurl / bestOurs;
    std::printf("file %.0f MB, best of %d\n", mb, options.rounds);
    std::printf("curl          %8.1f MB/s\n", mb / bestCurl);
    std::printf("DownloadFile  %8.1f MB/s\n", mb / bestOurs);
    std::printf("ratio %.3f (goal at least 0.95): %s\n", ratio, ratio >= 0.95 ? "met" : "NOT met");
    return ratio >= 0.95 ? 0 : 1;
}
