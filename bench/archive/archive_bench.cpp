// Extraction speed of the archive library against bsdtar on the same archive.
//
// Makes an archive of many files (200 MB unpacked by default) in a temporary
// folder, then extracts it in turns with bsdtar, with the setup program's
// routine (listing, then extraction) and with the library's C call, and prints
// each one's best throughput and its ratio to bsdtar's. The goal is a ratio of
// at least 0.9. Run by hand:
//   vaq_archive_bench [--megabytes N] [--files N] [--format 7z|zip] [--rounds N]
#include "platform/archive/archive_library.h"
#include "platform/archive/archive_wrapper.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>

namespace {

struct Options {
    qint64 megabytes = 200;
    int files = 4000;
    QString format = "7z";
    int rounds = 3;
};

Options parseOptions(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& name = arguments[i];
        const QString& value = arguments[i + 1];
        if (name == "--megabytes")
            options.megabytes = std::max<qint64>(1, value.toLongLong());
        else if (name == "--files")
            options.files = std::max(1, value.toInt());
        else if (name == "--format")
            options.format = value;
        else if (name == "--rounds")
            options.rounds = std::max(1, value.toInt());
    }
    return options;
}

// Text-like data: words from a small vocabulary, so the archive compresses about
// as well as program files and documents do, and decompression has real work.
QByteArray fileContent(std::mt19937& random, qint64 size)
{
    static const char* const words[] = { "setup", "regulator", "voltage", "field", "gain", "alarm", "excitation",
        "generator", "0x1F", "3.1415", "\r\n", "{", "}", "==", "value", "metering", "PID", "limit" };
    std::uniform_int_distribution<size_t> pick(0, std::size(words) - 1);
    std::uniform_int_distribution<int> noise(0, 255);
    QByteArray content;
    content.reserve(size + 16);
    while (content.size() < size) {
        content.append(words[pick(random)]);
        content.append(static_cast<char>(noise(random) < 200 ? ' ' : noise(random)));
    }
    content.truncate(size);
    return content;
}

bool writeBenchArchive(const QString& path, const Options& options)
{
    struct archive* writer = archive_write_new();
    if (options.format == "zip") {
        archive_write_set_format_zip(writer);
    } else {
        archive_write_set_format_7zip(writer);
        archive_write_set_options(writer, "7zip:compression-level=1");
    }
    if (archive_write_open_filename(writer, QFile::encodeName(path).constData()) != ARCHIVE_OK) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), archive_error_string(writer));
        archive_write_free(writer);
        return false;
    }
    std::mt19937 random(20240601);
    const qint64 perFile = options.megabytes * 1024 * 1024 / options.files;
    std::uniform_int_distribution<qint64> spread(perFile / 2, perFile * 3 / 2);
    qint64 left = options.megabytes * 1024 * 1024;
    for (int i = 0; i < options.files && left > 0; ++i) {
        const qint64 size = i + 1 == options.files ? left : std::min(left, spread(random));
        left -= size;
        const QByteArray content = fileContent(random, size);
        const QByteArray name = QString("media/part%1/file%2.dat").arg(i % 40).arg(i).toUtf8();
        struct archive_entry* entry = archive_entry_new();
        archive_entry_copy_pathname(entry, name.constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, content.size());
        archive_entry_set_mtime(entry, 1'700'000'000, 0);
        const bool written = archive_write_header(writer, entry) == ARCHIVE_OK
            && archive_write_data(writer, content.constData(), static_cast<size_t>(content.size())) == content.size();
        archive_entry_free(entry);
        if (!written) {
            std::fprintf(stderr, "cannot write the archive: %s\n", archive_error_string(writer));
            archive_write_free(writer);
            return false;
        }
    }
    const bool closed = archive_write_close(writer) == ARCHIVE_OK;
    archive_write_free(writer);
    return closed;
}

struct Contender {
    const char* name;
    std::function<bool(const QString& archive, const QString& target)> extract;
    double bestSeconds = std::numeric_limits<double>::max();
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app.arguments());
    const QString bsdtar = QStandardPaths::findExecutable("bsdtar");
    if (bsdtar.isEmpty()) {
        std::fprintf(stderr, "bsdtar not found (Debian package libarchive-tools)\n");
        return 2;
    }
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 2;
    }
    const QString archive = work.filePath("bench." + options.format);
    std::printf("writing %lld MB in %d files as %s ...\n", static_cast<long long>(options.megabytes), options.files,
        qPrintable(options.format));
    std::fflush(stdout);
    if (!writeBenchArchive(archive, options))
        return 2;
    const double unpackedMegabytes = static_cast<double>(options.megabytes);
    std::printf("archive: %.1f MB\n", static_cast<double>(QFileInfo(archive).size()) / (1024 * 1024));

    Contender contenders[] = {
        { "bsdtar",
            [&bsdtar](const QString& from, const QString& to) {
                QDir().mkpath(to);
                return QProcess::execute(bsdtar, { "-x", "-f", from, "-C", to }) == 0;
            } },
        { "ExtractArchiveFiles",
            [](const QString& from, const QString& to) {
                QString error;
                const bool ok = tarn::archive::ExtractArchiveFiles(from, {}, to, true, true, error);
                if (!ok)
                    std::fprintf(stderr, "ExtractArchiveFiles: %s\n", qPrintable(error));
                return ok;
            } },
        { "ExtractArchive",
            [](const QString& from, const QString& to) {
                const int32_t ok = ExtractArchive(QFile::encodeName(from).constData(), 1,
                    QFile::encodeName(to).constData(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
                if (!ok)
                    std::fprintf(stderr, "ExtractArchive: error %d\n", GetLastArchiveError(0));
                return ok != 0;
            } },
    };

    for (int round = 0; round < options.rounds; ++round) {
        for (Contender& contender : contenders) {
            const QString target = work.filePath("out");
            QDir(target).removeRecursively();
            // Flush what the previous run left to write, so it is not charged to this one.
            ::sync();
            QElapsedTimer timer;
            timer.start();
            if (!contender.extract(archive, target))
                return 1;
            ::sync();
            const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
            contender.bestSeconds = std::min(contender.bestSeconds, seconds);
            std::printf("round %d  %-20s %7.3f s\n", round + 1, contender.name, seconds);
            std::fflush(stdout);
        }
    }
    QDir(work.filePath("out")).removeRecursively();

    const double reference = contenders[0].bestSeconds;
    std::printf("\nbest of %d rounds, %.0f MB unpacked:\n", options.rounds, unpackedMegabytes);
    for (const Contender& contender : contenders) {
        std::printf("%-20s %8.1f MB/s   throughput ratio to bsdtar %.2f\n", contender.name,
            unpackedMegabytes / contender.bestSeconds, reference / contender.bestSeconds);
    }
    std::printf("goal: ratio >= 0.90\n");
    return 0;
}
