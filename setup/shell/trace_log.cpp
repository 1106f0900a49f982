/*
 * Writes the trace log through an open handle on the log's folder instead of through its path.
 * Each writer turns the name into a native path with NativeLogPath, reaches the folder with
 * logPlace, then chooses createFresh or openForAppend according to m_firstWrite. The file is
 * opened, written whole and closed on every call, so no handle stays open between writes.
 * m_firstWrite is the only state, and both writers share it.
 */
#include "setup/shell/trace_log.h"

#include "platform/paths/native_files.h"
#include "platform/paths/paths.h"
#include "setup/engine/comma_text.h"

#include <QLocale>

#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::setup {

namespace {

// The log's folder and name: below the machine root reached from the root's handle, so
// that a link its owner put on the way leads nowhere.
std::optional<tarn::files::PlaceBelow> logPlace(const QString& native, bool makeFolders)
{
    return tarn::paths::PlaceOf(native, makeFolders ? tarn::files::MissingFolders::Make : tarn::files::MissingFolders::Refuse,
                                nullptr);
}

// Replaces the file with a new empty one of ours: the old name is removed first, so
// a link planted at the name is never written through.
int createFresh(const tarn::files::PlaceBelow& place)
{
    // Any failure other than a missing name gives up. O_EXCL then refuses a name that reappeared
    // between the unlink and the open.
    if (::unlinkat(place.folder.get(), place.name.constData(), 0) != 0 && errno != ENOENT)
        return -1;
    return ::openat(place.folder.get(), place.name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Only a regular file is appended to: a pipe put at the name would hold the run.
int openForAppend(const tarn::files::PlaceBelow& place, bool create)
{
    // O_NONBLOCK keeps the open itself from blocking on a FIFO; the fstat check then closes
    // anything that is not a regular file.
    const int fd = ::openat(place.folder.get(), place.name.constData(),
                            O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    struct stat status {};
    if (fd >= 0 && (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    // A short write resumes where it stopped. An interrupted call is retried, and any other error
    // abandons the rest of the bytes.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

QByteArray lineBytes(const QString& text)
{
    // CR LF ends every line, including an empty one, so add({}) writes just those two bytes.
    return text.toUtf8() + "\r\n";
}

} // namespace

QString NativeLogPath(const QString& logFile)
{
    if (logFile.isEmpty())
        return {};
    if (logFile.startsWith(u'/'))
        return logFile;
    return tarn::paths::toNative(logFile);
}

void TraceLog::WriteTraceLog(const QString& logFile, const QString& line)
{
    const QString native = NativeLogPath(logFile);
    if (native.isEmpty())
        return;
    const std::optional<tarn::files::PlaceBelow> place = logPlace(native, false);
    if (!place)
        return;
    int fd = -1;
    // This path never makes folders. A failed fresh create leaves the flag set, so the next line
    // tries again to replace the file.
    if (m_firstWrite) {
        fd = createFresh(*place);
        if (fd >= 0)
            m_firstWrite = false;
    } else {
        fd = openForAppend(*place, false);
    }
    if (fd < 0)
        return;
    writeAll(fd, lineBytes(line));
    ::close(fd);
}

void TraceLog::WriteSettingsBlock(const QString& logFile, const TraceSettingsBlock& block)
{
    const QString native = NativeLogPath(logFile);
    if (native.isEmpty())
        return;
    const std::optional<tarn::files::PlaceBelow> place = logPlace(native, true);
    if (!place)
        return;
    // Unlike WriteTraceLog, a later block may create the file, so a log deleted during the run is
    // started again.
    const int fd = m_firstWrite ? createFresh(*place) : openForAppend(*place, true);
    if (fd < 0)
        return;
    const QLocale locale;
    const QString stamp = locale.toString(block.time.date(), QLocale::ShortFormat) + u' '
        + locale.toString(block.time.time(), QLocale::LongFormat);
    QByteArray bytes;
    auto add = [&](const QString& text) { bytes += lineBytes(text); };
    add(QStringLiteral("=== ") + block.wizardCaption + QStringLiteral(": Applying Changes @") + stamp + QStringLiteral(" ==="));
    add({});
    // Variables and properties are masked before they are joined, so secret values never reach the
    // file. The other sections are written as given.
    const std::pair<const char*, QString> sections[] = {
        {"*** Variables ***", ToCommaText(MaskSecretValues(block.variables))},
        {"*** Properties ***", ToCommaText(MaskSecretValues(block.properties))},
        {"*** MSI Database ***", block.packagePath},
        {"*** GUID ***", block.productCode},
        {"*** Data Directory ***", block.dataFolder},
        {"*** Media Directory ***", block.mediaFolder},
        {"*** MSI Directory ***", block.installerFolder},
    };
    for (const auto& [title, value] : sections) {
        add(QString::fromLatin1(title));
        add(value);
        add({});
    }
    add({});
    writeAll(fd, bytes);
    ::close(fd);
    // The flag is reached only after a successful open; a failed writeAll still counts as the
    // first write done.
    m_firstWrite = false;
}

} // namespace tarn::setup
