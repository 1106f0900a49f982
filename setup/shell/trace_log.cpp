#include "setup/shell/trace_log.h"

#include "platform/paths/paths.h"
#include "setup/engine/comma_text.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tarn::setup {

namespace {

// Replaces the file with a new empty one of ours: the old name is removed first, so
// a link planted at the path is never written through.
int createFresh(const QByteArray& path)
{
    if (::unlink(path.constData()) != 0 && errno != ENOENT)
        return -1;
    return ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

int openForAppend(const QByteArray& path, bool create)
{
    return ::open(path.constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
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
    const QByteArray path = QFile::encodeName(native);
    int fd = -1;
    if (m_firstWrite) {
        fd = createFresh(path);
        if (fd >= 0)
            m_firstWrite = false;
    } else {
        fd = openForAppend(path, false);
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
    QDir().mkpath(QFileInfo(native).absolutePath());
    const QByteArray path = QFile::encodeName(native);
    const int fd = m_firstWrite ? createFresh(path) : openForAppend(path, true);
    if (fd < 0)
        return;
    const QLocale locale;
    const QString stamp = locale.toString(block.time.date(), QLocale::ShortFormat) + u' '
        + locale.toString(block.time.time(), QLocale::LongFormat);
    QByteArray bytes;
    auto add = [&](const QString& text) { bytes += lineBytes(text); };
    add(QStringLiteral("=== ") + block.wizardCaption + QStringLiteral(": Applying Changes @") + stamp + QStringLiteral(" ==="));
    add({});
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
    m_firstWrite = false;
}

} // namespace tarn::setup
